// Open-request redirection: runs inside INT 21h on the private stack. The
// served-form test and the name lookup are one assembly routine
// (redirector/servedpath.S); this decides what a hit does.
#include "redirector/redirect.h"
#include "redirector/nameindex.h"
#include "redirector/tone.h"
#include "text/memaccess.h"

RESIDENT_VAR(KeptGroupArray, KeptGroups);
RESIDENT_VAR(ServedFormArea, ServedForm);
RESIDENT_VAR(uint32_t, ServedDrives);
RESIDENT_VAR(CapturedNameArea, CapturedName);
RESIDENT_VAR(uint16_t, FileCount);
RESIDENT_VAR(int16_t, DriveCode);

namespace {

// The open request's work, apart so that every other request costs only
// the function test.
__attribute__((noinline, noclone)) RESIDENT_CODE void RedirectOpen(uint32_t pathSegment, uint32_t pathOffset) {
    SetPeekSegment(uint16_t(pathSegment));
    if (IsServedPath(uint16_t(pathOffset))) {
        PokeByte(uint16_t(pathOffset), DriveCode);
        PlayTone(800, 1);
    }
    SetPeekSegment();
}

}  // namespace

RESIDENT_CODE void RedirectOpenRequest(uint32_t pathSegment, uint32_t pathOffset, uint32_t ax) {
    if (uint8_t(ax >> 8) == OpenFunction) RedirectOpen(pathSegment, pathOffset);
}

void RecordServedForm(const TextDescriptor& form) {
    for (uint16_t i = 0; i < ServedFormLength; ++i) {
        const uint8_t b = TextBytes(form)[i];
        ServedForm[i] = b;
        ServedForm[ServedFormLength + i] = b >= 'A' && b <= 'Z' ? uint8_t(b | 0x20) : b;
    }
}
