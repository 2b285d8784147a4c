// The resident search of the name index: plain groups name by name, the
// others through their filter (redirector/windowscan.S).
#include "redirector/nameindex.h"
#include "platform/libc.h"
#include "redirector/redirect.h"
#include "redirector/windowscan.h"

RESIDENT_VAR(IndexRecord, KeptNames);

RESIDENT_CODE bool HoldsKeptName(const uint8_t* path, uint16_t length) {
    uint32_t q[CaptureLimit + 1];
    bool hashed = false;
    const NameGroup* group = reinterpret_cast<const NameGroup*>(SegPointer(KeptNames.Groups));
    for (uint16_t g = KeptNames.GroupCount; g != 0; --g, ++group) {
        const uint16_t l = group->Length;
        if (l > length) break;  // the groups ascend in length
        if (group->Filter == 0) {
            const uint8_t* name = SegPointer(group->Names);
            for (uint16_t k = group->Count; k != 0; --k, name += l)
                if (FindBytesIn(path, length, name, l) != 0) return true;
        } else {
            if (!hashed) PrefixHashes(path, length, q);
            hashed = true;
            if (WindowScan(*group, q, length, path)) return true;
        }
    }
    return false;
}
