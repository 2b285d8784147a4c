// INT 21h requests for the DOS build, one small wrapper each. Transient:
// only the installer run calls DOS (the gate's own request is in assembly).
#include "dos/dos.h"

namespace Dos {

// DOS also returns values in BX and CX, hence the clobbers. Version 3.10 comes back as 0A03h,
// major in the low byte.
uint16_t GetVersion() {
    uint16_t ax;
    asm volatile("int $0x21" : "=a"(ax) : "a"(uint16_t(0x3000)) : "ebx", "ecx", "cc");
    return ax;
}

// DOS answers in ES:BX. ES is copied out first, then set back to DS, because compiled code expects
// the two to be equal.
FarAddress GetInDosAddress() {
    uint16_t bx, es;
    asm volatile("int $0x21\n\tmovw %%es, %1\n\tpushw %%ds\n\tpopw %%es"
                 : "=b"(bx), "=r"(es) : "a"(uint16_t(0x3400)) : "cc", "memory");
    return FarAddress{bx, es};
}

// The segment arrives in AX, so it must reach ES before AH is overwritten with the function
// number.
void ResizeBlock(uint16_t segment, uint16_t paragraphs) {
    asm volatile("movw %w0, %%es\n\tmovb $0x4a, %%ah\n\tint $0x21\n\tpushw %%ds\n\tpopw %%es"
                 : "+a"(segment), "+b"(paragraphs) :: "cc", "memory");
}

void SetDta(uint16_t offset) {
    asm volatile("int $0x21" :: "a"(uint16_t(0x1A00)), "d"(offset) : "cc", "memory");
}

// Carry reports failure, so setc directly follows the interrupt. AX is an in-out operand because
// DOS puts its error code there.
bool FindFirst(uint16_t patternOffset, uint16_t attributes) {
    uint8_t failed;
    uint16_t ax = 0x4E00;
    asm volatile("int $0x21\n\tsetc %0"
                 : "=q"(failed), "+a"(ax), "+c"(attributes) : "d"(patternOffset) : "cc", "memory");
    return !failed;
}

// Continues from the search state FindFirst left in the DTA, which must stay unchanged between
// calls.
bool FindNext() {
    uint8_t failed;
    uint16_t ax = 0x4F00;
    asm volatile("int $0x21\n\tsetc %0" : "=q"(failed), "+a"(ax) :: "cc", "memory");
    return !failed;
}

void Write(uint16_t handle, uint16_t offset, uint16_t length) {
    uint16_t ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax), "+b"(handle), "+c"(length) : "d"(offset) : "cc", "memory");
}

// The vector number goes in AL: 21h makes AX 3521h.
FarAddress GetVector(uint8_t number) {
    uint16_t bx, es;
    asm volatile("int $0x21\n\tmovw %%es, %1\n\tpushw %%ds\n\tpopw %%es"
                 : "=b"(bx), "=r"(es) : "a"(uint16_t(0x3500 | number)) : "cc", "memory");
    return FarAddress{bx, es};
}

// All operands are in registers before DS changes, so nothing is read through the handler's
// segment; DS is restored from the stack.
void SetVector(uint8_t number, FarAddress handler) {
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :: "a"(uint16_t(0x2500 | number)), "d"(handler.Offset), "r"(handler.Segment)
                 : "cc", "memory");
}

// The paragraphs to keep are counted from the PSP, not from the end of the image.
void KeepProcess(uint8_t exitCode, uint16_t paragraphs) {
    asm volatile("int $0x21" :: "a"(uint16_t(0x3100 | exitCode)), "d"(paragraphs) : "cc", "memory");
}

void Exit(uint8_t exitCode) {
    asm volatile("int $0x21" :: "a"(uint16_t(0x4C00 | exitCode)) : "memory");
    __builtin_unreachable();
}

FarAddress GetListOfLists() {
    uint16_t bx, es;
    asm volatile("int $0x21\n\tmovw %%es, %1\n\tpushw %%ds\n\tpopw %%es"
                 : "=b"(bx), "=r"(es) : "a"(uint16_t(0x5200)) : "cc", "memory");
    return FarAddress{bx, es};
}

// Takes the block's own segment, not that of the control block one paragraph below. Restoring ES
// leaves the captured carry alone.
bool FreeBlock(uint16_t segment) {
    uint8_t failed;
    uint16_t ax = 0x4900;
    asm volatile("movw %w2, %%es\n\tint $0x21\n\tsetc %0\n\tpushw %%ds\n\tpopw %%es"
                 : "=q"(failed), "+a"(ax) : "r"(segment) : "cc", "memory");
    return !failed;
}

// DOS goes on using this PSP until it is set again, so a caller switching temporarily must save
// GetCurrentProcess first.
void SetCurrentProcess(uint16_t psp) {
    uint16_t ax = 0x5000;
    asm volatile("int $0x21" : "+a"(ax), "+b"(psp) :: "cc", "memory");
}

uint16_t GetCurrentProcess() {
    uint16_t bx;
    uint16_t ax = 0x5100;
    asm volatile("int $0x21" : "+a"(ax), "=b"(bx) :: "cc", "memory");
    return bx;
}

// The link state is 0 or 1, so FFh cannot be mistaken for one.
uint8_t GetUmbLink() {
    uint8_t failed;
    uint16_t ax = 0x5802;
    asm volatile("int $0x21\n\tsetc %0" : "=q"(failed), "+a"(ax) :: "cc", "memory");
    return failed ? 0xFF : uint8_t(ax);
}

// DOS reads the whole of BX, so the byte is widened first.
void SetUmbLink(uint8_t linked) {
    uint16_t ax = 0x5803;
    uint16_t bx = linked;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) :: "cc", "memory");
}

}  // namespace Dos
