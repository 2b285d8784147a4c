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
inline bool SameBytes(const uint8_t* a, const uint8_t* b, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
inline uint16_t FindBytesIn(const uint8_t* text, uint32_t length, const uint8_t* pattern, uint32_t count) {
    if (count == 0) return length != 0 ? 1 : 0;
    for (uint32_t i = 0; i + count <= length; ++i)
        if (SameBytes(text + i, pattern, uint16_t(count))) return uint16_t(i + 1);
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

// The 1-based position of the first place where the `count` bytes of
// `pattern` occur among the `length` bytes at `text`, 0 for none; an empty
// pattern lies at 1 in any non-empty text. A scan for the pattern's first
// byte over the places where it still fits, and a comparison of the rest at
// each place found.
ALWAYS_INLINE uint16_t FindBytesIn(const uint8_t* text, uint32_t length, const uint8_t* pattern,
                                   uint32_t count) {
    uint32_t position;
    asm("xorl %%eax, %%eax\n\t"
        "testl %[count], %[count]\n\t"
        "jnz 1f\n\t"
        "jecxz 9f\n\t"             // the empty pattern
        "incl %%eax\n\t"
        "jmp 9f\n"
        "1:\tsubl %[count], %%ecx\n\t"
        "jb 9f\n\t"                // longer than the text
        "incl %%ecx\n\t"           // the places where it fits
        "pushl %%edi\n\t"
        "movb (%[pattern]), %%al\n"
        "2:\taddr32 repne scasb\n\t"
        "jne 4f\n\t"
        "pushl %%edi\n\t"
        "pushl %%ecx\n\t"
        "leal 1(%[pattern]), %%esi\n\t"
        "leal -1(%[count]), %%ecx\n\t"
        "addr32 repe cmpsb\n\t"      // nothing more to compare: ZF stays set from the scan
        "popl %%ecx\n\t"
        "popl %%edi\n\t"
        "jne 2b\n\t"
        "movl %%edi, %%eax\n\t"      // one past the match's first byte
        "subl (%%esp), %%eax\n\t"
        "jmp 5f\n"
        "4:\txorl %%eax, %%eax\n"
        "5:\tpopl %%edi\n"
        "9:"
        : "=&a"(position), "+D"(text), "+c"(length)
        : [pattern] "r"(pattern), [count] "r"(count)
        : "esi", "cc", "memory");
    return uint16_t(position);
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
