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
// The zero-terminated bytes at offset, at most `limit`, copied upper-cased
// (a to z only) to `to`; returns how many.
ALWAYS_INLINE uint16_t PeekUpperCase(uint16_t offset, uint8_t* to, uint16_t limit) {
    return Machine::FarCopyUpperCase(PeekSegment, offset, to, limit);
}
ALWAYS_INLINE void PokeByte(uint16_t offset, int16_t value) {
    Machine::FarWrite8(PeekSegment, offset, uint8_t(value));
}
