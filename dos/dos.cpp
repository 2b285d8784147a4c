// The DOS services ZOT uses, each one INT 21h request through the machine
// seam. Offsets are in the program's own segment unless a segment is given.
#include "dos/dos.h"

namespace Dos {
namespace {

Machine::Registers Request(uint16_t ax) {
    Machine::Registers r{};
    r.ax = ax;
    r.ds = r.es = Machine::DataSegment();
    return r;
}

Machine::Registers Call(Machine::Registers r) {
    Machine::Int21(r);
    return r;
}

FarAddress EsBx(uint16_t ax) {
    Machine::Registers r = Call(Request(ax));
    return FarAddress{r.bx, r.es};
}

}  // namespace

uint16_t GetVersion() { return Call(Request(0x3000)).ax; }

FarAddress GetInDosAddress() { return EsBx(0x3400); }

bool ResizeBlock(uint16_t segment, uint16_t paragraphs) {
    Machine::Registers r = Request(0x4A00);
    r.es = segment;
    r.bx = paragraphs;
    return !Call(r).carry;
}

void SetDta(uint16_t offset) {
    Machine::Registers r = Request(0x1A00);
    r.dx = offset;
    Call(r);
}

bool FindFirst(uint16_t patternOffset, uint16_t attributes) {
    Machine::Registers r = Request(0x4E00);
    r.cx = attributes;
    r.dx = patternOffset;
    return !Call(r).carry;
}

bool FindNext() { return !Call(Request(0x4F00)).carry; }

void Write(uint16_t handle, uint16_t offset, uint16_t length) {
    Machine::Registers r = Request(0x4000);
    r.bx = handle;
    r.cx = length;
    r.dx = offset;
    Call(r);
}

FarAddress GetVector(uint8_t number) { return EsBx(uint16_t(0x3500 | number)); }

void SetVector(uint8_t number, FarAddress handler) {
    Machine::Registers r = Request(uint16_t(0x2500 | number));
    r.ds = handler.Segment;
    r.dx = handler.Offset;
    Call(r);
}

void KeepProcess(uint8_t exitCode, uint16_t paragraphs) {
    Machine::Registers r = Request(uint16_t(0x3100 | exitCode));
    r.dx = paragraphs;
    Call(r);
}

void Exit(uint8_t exitCode) {
    Call(Request(uint16_t(0x4C00 | exitCode)));
    __builtin_unreachable();
}

FarAddress GetListOfLists() { return EsBx(0x5200); }

bool FreeBlock(uint16_t segment) {
    Machine::Registers r = Request(0x4900);
    r.es = segment;
    return !Call(r).carry;
}

void SetCurrentProcess(uint16_t psp) {
    Machine::Registers r = Request(0x5000);
    r.bx = psp;
    Call(r);
}

uint16_t GetCurrentProcess() { return Call(Request(0x5100)).bx; }

uint8_t GetUmbLink() {
    Machine::Registers r = Call(Request(0x5802));
    return r.carry ? 0xFF : uint8_t(r.ax);
}

void SetUmbLink(uint8_t linked) {
    Machine::Registers r = Request(0x5803);
    r.bx = linked;
    Call(r);
}

}  // namespace Dos
