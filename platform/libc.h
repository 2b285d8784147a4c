// The byte primitives the text store uses: a forward copy, a scan for one
// byte and a comparison. On DOS they are the processor's string
// instructions, inline so that resident code may use them anywhere.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

#if defined(ZOT_HOST)

inline void CopyForward(uint8_t* to, const uint8_t* from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) to[i] = from[i];
}
inline uint16_t ScanFor(const uint8_t* bytes, uint16_t count, uint8_t value) {
    uint16_t i = 0;
    while (i < count && bytes[i] != value) ++i;
    return i;
}
inline bool SameBytes(const uint8_t* a, const uint8_t* b, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
inline uint32_t PlacesFromMatch(const uint8_t* text, uint32_t places, const uint8_t* pattern,
                                uint32_t count) {
    for (uint32_t i = 0; i < places; ++i)
        if (SameBytes(text + i, pattern, uint16_t(count))) return places - i;
    return 0;
}

#else

// With the address-size prefix, REP counts in all of ECX and the string
// instructions address through all of ESI and EDI: both are set whole.

// A forward byte copy; the areas may overlap when `to` lies below `from`.
ALWAYS_INLINE void CopyForward(uint8_t* to, const uint8_t* from, uint16_t count) {
    uint32_t n = count;
    asm volatile("addr32 rep movsb" : "+D"(to), "+S"(from), "+c"(n) :: "memory");
}

// The index of the first `value` among `count` bytes, `count` when absent.
ALWAYS_INLINE uint16_t ScanFor(const uint8_t* bytes, uint16_t count, uint8_t value) {
    if (count == 0) return 0;
    uint32_t n = count;
    bool found;
    asm("addr32 repne scasb" : "+D"(bytes), "+c"(n), "=@ccz"(found) : "a"(value) : "memory");
    return found ? uint16_t(count - n - 1) : count;
}

// Where the `count` (1 or more) bytes of `pattern` first begin among the
// `places` positions from `text`, counted from the end: places - index for a
// match at index, 0 for none. A scan for the pattern's first byte, and a
// comparison of the rest at each place found.
ALWAYS_INLINE uint32_t PlacesFromMatch(const uint8_t* text, uint32_t places, const uint8_t* pattern,
                                       uint32_t count) {
    const uint32_t after = uint32_t(uintptr_t(pattern + 1)), rest = count - 1;
    asm("1:\n\t"
        "addr32 repne scasb\n\t"
        "jne 2f\n\t"
        "pushl %%edi\n\t"
        "pushl %%ecx\n\t"
        "movl %[after], %%esi\n\t"
        "movl %[rest], %%ecx\n\t"
        "addr32 repe cmpsb\n\t"      // nothing to compare: ZF stays set from the scan
        "popl %%ecx\n\t"
        "popl %%edi\n\t"
        "jne 1b\n\t"
        "incl %%ecx\n"
        "2:"
        : "+D"(text), "+c"(places)
        : "a"(*pattern), [after] "r"(after), [rest] "r"(rest)
        : "esi", "cc", "memory");
    return places;
}

// Whether `count` bytes at a and b are equal.
ALWAYS_INLINE bool SameBytes(const uint8_t* a, const uint8_t* b, uint16_t count) {
    if (count == 0) return true;
    uint32_t n = count;
    bool same;
    asm("addr32 repe cmpsb" : "+S"(a), "+D"(b), "+c"(n), "=@ccz"(same) :: "memory");
    return same;
}

#endif
