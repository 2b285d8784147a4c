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

#if defined(ZOT_HOST)

namespace Machine {
uint8_t FarRead8(uint16_t seg, uint16_t off);
void FarWrite8(uint16_t seg, uint16_t off, uint8_t value);
uint16_t FarRead16(uint16_t seg, uint16_t off);
void FarWrite16(uint16_t seg, uint16_t off, uint16_t value);
uint16_t FarCopyUpperCase(uint16_t seg, uint16_t off, uint8_t* to, uint16_t limit);
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
void IoDelay();
void DisableInterrupts();
void EnableInterrupts();
uint16_t DataSegment();
}  // namespace Machine

#else
#include "platform/dos/machine_dos.h"
#endif
