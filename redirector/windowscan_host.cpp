// The host's twin of redirector/windowscan.S, step for step, so that the
// host tests decide as ZOT.COM does.
#include "redirector/windowscan.h"

#if defined(ZOT_HOST)
#include "platform/libc.h"

extern "C" void PrefixHashes(const uint8_t* path, uint16_t length, uint32_t* q) {
    uint32_t h = 0;
    q[length] = 0;
    for (uint16_t j = length; j != 0; --j) {
        // A path of bytes a, b gives q[2] = 0, q[1] = a*B and q[0] = a*B*B + b*B, with B for
        // WindowBase, modulo 2^32.
        h = (h + *path++) * WindowBase;
        q[j - 1] = h;
    }
}

extern "C" bool WindowScan(const NameGroup& group, const uint32_t* q, uint16_t length, const uint8_t* path) {
    const uint16_t l = group.Length;
    const uint8_t* filter = SegPointer(group.Filter);
    const uint16_t* buckets = reinterpret_cast<const uint16_t*>(SegPointer(group.Buckets));
    auto bit = [&](uint32_t h) { return (filter[h >> 3] >> (h & 7)) & 1; };
    for (uint16_t t = 0; t + l <= length; ++t) {
        // Provided Power is WindowBase to the power l, this cancels the bytes before the window.
        // With length 5, l 3 and t 0 it leaves bytes 2 to 4.
        const uint32_t h = q[t] - q[t + l] * group.Power;
        if (!bit(h >> group.FilterShift) || !bit((h * FilterMix) >> group.FilterShift)) continue;
        const uint32_t b = h >> group.BucketShift;
        const uint8_t* window = path + (length - l - t);
        // The bucket ends where the next begins, so equal entries mean empty. Hashes can collide,
        // so the bytes decide.
        for (uint16_t at = buckets[b]; at < buckets[b + 1]; at = uint16_t(at + l))
            if (SameBytes(window, SegPointer(at), l)) return true;
    }
    return false;
}
#endif
