// The host's twin of redirector/servedpath.S, step for step, so that the
// host tests decide as ZOT.COM does. A host file: not part of ZOT.COM.
#include "redirector/nameindex.h"
#include "text/memaccess.h"
#include "text/text.h"

#if !defined(ZOT_HOST)
#error "servedpath_host.cpp is the host's: ZOT.COM has redirector/servedpath.S"
#endif

namespace {

// The letter of one of `drives` and ServedForm at `offset`; the offset of
// the last part, or -1.
int32_t AfterForm(uint16_t offset, uint32_t drives) {
    const uint8_t letter = uint8_t(PeekByte(offset) & 0xDF);
    if (letter < 'A' || letter > 'Z') return -1;
    if ((drives >> (letter - 'A') & 1) == 0) return -1;
    for (uint16_t i = 0; i < ServedFormLength; ++i) {
        const uint8_t b = uint8_t(PeekByte(uint16_t(offset + 1 + i)));
        const uint8_t f = ServedForm[i];
        if (b == f) continue;
        if (f == '\\' ? b != '/' : uint8_t(b & 0xDF) != f) return -1;
    }
    return uint16_t(offset + 1 + ServedFormLength);
}

bool InBucket(const KeptGroup& g, uint16_t group, uint16_t bucket) {
    const uint16_t width = WidthOf(group);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(SegPointer(g.Buckets));
    for (uint16_t at = words[bucket]; at < words[bucket + 1]; at = uint16_t(at + width)) {
        bool same = true;
        for (uint16_t i = 0; i < width; i += 4) same = same && NameDword(SegPointer(at) + i) == NameDword(CapturedName + i);
        if (same) return true;
    }
    return false;
}

}  // namespace

extern "C" bool IsServedPath(uint16_t offset, uint32_t drives) {
    const int32_t part = AfterForm(offset, drives);
    if (part < 0) return false;
    uint16_t length = 0;
    while (length <= LongestServedName && PeekByte(uint16_t(part + length)) != 0) ++length;
    if (length == 0 || length > LongestServedName) return false;
    for (uint16_t i = 0; i < LongestServedName; ++i)
        CapturedName[i] = i < length ? UpperCaseByte(uint8_t(PeekByte(uint16_t(part + i)))) : 0;

    const uint16_t group = GroupOf(length);
    const KeptGroup& g = KeptGroups[group];
    const uint16_t bucket = uint16_t(NameHash(CapturedName, WidthOf(group), g.Seed) >> g.Shift);
    return InBucket(g, group, bucket);
}
