// memcpy, memmove and memset for code the compiler generates. Transient:
// resident code that came to need them would fail the link.
#include <stddef.h>
#include "platform/segment.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    void* d = to;
    asm volatile("addr32 rep movsb" : "+D"(d), "+S"(from), "+c"(count) :: "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    if (d <= s) return memcpy(to, from, count);
    while (count--) d[count] = s[count];
    return to;
}

void* memset(void* to, int value, size_t count) {
    void* d = to;
    asm volatile("addr32 rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return to;
}

}
