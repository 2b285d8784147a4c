// The byte copy the core uses, inline on DOS so that resident code may use
// it anywhere.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

#if defined(ZOT_HOST)
#include <string.h>
inline void CopyForward(uint8_t* to, const uint8_t* from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) to[i] = from[i];
}
#else
// A forward byte copy; the areas may overlap when `to` lies below `from`.
ALWAYS_INLINE void CopyForward(uint8_t* to, const uint8_t* from, uint16_t count) {
    // With the address-size prefix REP counts in all of ECX.
    uint32_t n = count;
    asm volatile("addr32 rep movsb"
                 : "+D"(to), "+S"(from), "+c"(n) :: "memory");
}
#endif
