// Access to another program's memory, one byte at a time, in the segment
// chosen with SetPeekSegment. Offsets wrap inside the segment.
#pragma once
#include <stdint.h>
#include "platform/machine.h"

RESIDENT_EXTERN(uint16_t, PeekSegment);

ALWAYS_INLINE void SetPeekSegment(uint16_t segment) { PeekSegment = segment; }
ALWAYS_INLINE void SetPeekSegment() { PeekSegment = Machine::DataSegment(); }
ALWAYS_INLINE uint16_t PeekByte(uint16_t offset) {
    return Machine::FarRead8(PeekSegment, offset);
}
ALWAYS_INLINE void PokeByte(uint16_t offset, int16_t value) {
    Machine::FarWrite8(PeekSegment, offset, uint8_t(value));
}
