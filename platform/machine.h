// The machine below DOS: memory in other segments, I/O ports and the
// interrupt flag. Every access to another segment in the core goes through
// these helpers.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

struct FarAddress {
    uint16_t Offset;
    uint16_t Segment;
};

namespace Machine {
// The registers of one DOS request, going in and coming back. The offsets
// are known to platform/dos/int21.S.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
    bool carry;
};
}  // namespace Machine

#if defined(ZOT_HOST)

namespace Machine {
uint8_t FarRead8(uint16_t seg, uint16_t off);
void FarWrite8(uint16_t seg, uint16_t off, uint8_t value);
uint16_t FarRead16(uint16_t seg, uint16_t off);
void FarWrite16(uint16_t seg, uint16_t off, uint16_t value);
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
void IoDelay();
uint16_t LatchedTimerCount(uint8_t latch, uint16_t port);
void DisableInterrupts();
void EnableInterrupts();
uint16_t DataSegment();
// One INT 21h request. The exit requests end the core's run by throwing
// Host::ProgramExit.
void Int21(Registers& r);
// INT 21h 60h at interrupt time: the canonical form of the path at
// segment:offset into the 128 bytes at `to` in the program's segment;
// false when DOS refuses.
bool CanonicalPath(uint16_t segment, uint16_t offset, uint16_t to);
// One INT 2Fh (multiplex) request. Without a handler it comes back as a bare
// IRET leaves it: every register unchanged.
void Int2F(Registers& r);
}  // namespace Machine

#else
#include "platform/dos/machine_dos.h"
#endif
