// The host's twin of redirector/namesearch.S, step for step, so that the
// host tests decide as ZOT.COM does.
#include "redirector/nameindex.h"

#if defined(ZOT_HOST)
#include "platform/libc.h"

namespace {


bool PlainGroupHolds(const NameGroup& g, const uint8_t* path, uint16_t length) {
    if (g.Length == 0) return length != 0;
    const uint8_t* name = SegPointer(g.Names);
    for (uint16_t k = 0; k < g.Count; ++k, name += g.Length)
        if (FindBytesIn(path, length, name, g.Length) != 0) return true;
    return false;
}

// q[j]: the hash of the path's first length - j bytes.
bool FilteredGroupHolds(const NameGroup& g, const uint32_t* q, const uint8_t* path, uint16_t length) {
    const uint16_t l = g.Length;
    const uint16_t* buckets = reinterpret_cast<const uint16_t*>(SegPointer(g.Buckets));
    for (uint16_t t = 0; t + l <= length; ++t) {
        const uint32_t bit = (q[t] - q[t + l] * g.Power) >> g.FilterShift;
        if (!((SegPointer(g.Filter)[bit / 8] >> (bit % 8)) & 1)) continue;
        const uint32_t b = bit >> g.BucketShift;
        const uint8_t* window = path + (length - l - t);
        for (uint16_t at = buckets[b]; at < buckets[b + 1]; at = uint16_t(at + l))
            if (SameBytes(window, SegPointer(at), l)) return true;
    }
    return false;
}

}  // namespace

extern "C" bool HoldsKeptName(const uint8_t* path, uint16_t length) {
    uint32_t q[66];
    bool hashed = false;
    const NameGroup* g = reinterpret_cast<const NameGroup*>(SegPointer(KeptNames.Groups));
    for (uint16_t k = 0; k < KeptNames.GroupCount; ++k, ++g) {
        if (g->Length > length) break;  // the groups ascend in length
        if (g->Filter == 0) {
            if (PlainGroupHolds(*g, path, length)) return true;
            continue;
        }
        if (!hashed) {
            uint32_t h = 0;
            q[length] = 0;
            for (uint16_t j = length; j != 0; --j) q[j - 1] = h = (h + path[length - j]) * WindowBase;
            hashed = true;
        }
        if (FilteredGroupHolds(*g, q, path, length)) return true;
    }
    return false;
}
#endif
