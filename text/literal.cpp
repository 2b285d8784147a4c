// Literals on the host: their bytes must lie in the program's segment, as on
// DOS, so each distinct literal is copied there once. On DOS a literal is its
// constant bytes in place (text/text.h).
#include "text/text.h"

#if defined(ZOT_HOST)
#include <string.h>
#include <map>
#include <string>

TextDescriptor LiteralText(const char* bytes, uint16_t length) {
    static std::map<std::string, uint16_t> pool;
    std::string key(bytes, length);
    auto it = pool.find(key);
    if (it == pool.end()) {
        uint16_t at = Host::SegmentAllocate(uint16_t(length + 1), 1);
        it = pool.emplace(key, at).first;
    }
    memcpy(SegPointer(it->second), bytes, length);  // memory may have been reset
    return TextDescriptor{length, it->second};
}
#endif
