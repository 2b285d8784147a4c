// DOS (real mode) side of the machine seam: a handful of inline helpers,
// each loading FS for one access. FS belongs to ZOT's code: the interrupt
// gate saves and restores the caller's FS around interrupt-time work.
//
// ES = DS, always: every string instruction, in compiled code and in
// libc.cpp, reads or writes ES:DI and takes ES to be the program's own
// segment. Nothing here loads ES. The DOS calls in int21.cpp that take or
// return a segment in ES put DS back into it by hand, and the interrupt
// gate (resident/gate.S) sets it before interrupt-time code runs.
#pragma once
#include <stdint.h>

namespace Machine {

ALWAYS_INLINE uint8_t FarRead8(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(v) : "r"(seg), "r"(uint32_t(off)) : "memory");
    return v;
}
ALWAYS_INLINE void FarWrite8(uint16_t seg, uint16_t off, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :: "r"(seg), "r"(uint32_t(off)), "q"(value) : "memory");
}
ALWAYS_INLINE uint16_t FarRead16(uint16_t seg, uint16_t off) {
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(v) : "r"(seg), "r"(uint32_t(off)) : "memory");
    return v;
}
ALWAYS_INLINE void FarWrite16(uint16_t seg, uint16_t off, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :: "r"(seg), "r"(uint32_t(off)), "r"(value) : "memory");
}
ALWAYS_INLINE uint8_t PortIn(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}
ALWAYS_INLINE void PortOut(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" :: "a"(value), "Nd"(port));
}
// One 8254 counter's count: the latch command `latch` (a constant) to port
// 43h, then the low and the high byte from the counter's `port`, with
// interrupts held off from the latch to the second read so that no
// handler's own access to the timer comes in between; interrupts are
// enabled afterwards.
ALWAYS_INLINE uint16_t LatchedTimerCount(uint8_t latch, uint16_t port) {
    uint16_t v;
    asm volatile("movb %2, %%al\n\tcli\n\toutb %%al, $0x43\n\tinb %w1, %%al\n\tmovb %%al, %%ah\n\t"
                 "inb %w1, %%al\n\tsti\n\txchgb %%al, %%ah"
                 : "=a"(v) : "Nd"(port), "i"(latch) : "memory");
    return v;
}
// I/O recovery time between two accesses to the same device.
ALWAYS_INLINE void IoDelay() { asm volatile("jmp 1f\n1:\tjmp 2f\n2:"); }
ALWAYS_INLINE void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
ALWAYS_INLINE void EnableInterrupts() { asm volatile("sti" ::: "memory"); }
// INT 21h 60h at interrupt time: the canonical form of the path at
// segment:offset (drive, upper case, '.' and '..' resolved, from the
// current directory) into the 128 bytes at `to` in the program's segment;
// false when DOS refuses. DF is cleared after the request, whatever the
// handlers left.
ALWAYS_INLINE bool CanonicalPath(uint16_t segment, uint16_t offset, uint16_t to) {
    bool refused;
    uint32_t ax = 0x6000, si = offset, di = to;
    asm volatile("pushw %%ds\n\tmovw %w4, %%ds\n\tint $0x21\n\tpopw %%ds\n\tcld"
                 : "=@ccc"(refused), "+a"(ax), "+S"(si), "+D"(di)
                 : "r"(segment)
                 : "memory", "cc");
    return !refused;
}
extern "C" void ZotInt21(Registers& r);  // platform/dos/int21.S
extern "C" void ZotInt2F(Registers& r);
ALWAYS_INLINE void Int21(Registers& r) { ZotInt21(r); }
ALWAYS_INLINE void Int2F(Registers& r) { ZotInt2F(r); }
ALWAYS_INLINE uint16_t DataSegment() {
    uint16_t s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

}  // namespace Machine
