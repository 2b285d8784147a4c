// Open-request redirection: runs inside INT 21h on the private stack. It
// reads the caller's path into CapturedPath's block and asks the name index
// whether a kept name occurs in it: no text is made or released at
// interrupt time.
#include "redirector/redirect.h"
#include "redirector/nameindex.h"
#include "redirector/tone.h"
#include "text/memaccess.h"

RESIDENT_VAR(IndexRecord, KeptNames);
RESIDENT_VAR(uint16_t, FileCount);
RESIDENT_VAR(int16_t, DriveCode);
RESIDENT_VAR(TextDescriptor, CapturedPath);

namespace {
using CaptureArea = uint8_t[CaptureLimit];
}
RESIDENT_VAR(CaptureArea, CapturedBytes);

void PrepareCapture() {
    CapturedPath = TextDescriptor{0, SegOffset(CapturedBytes)};
}

namespace {

// The caller's path, at most CaptureLimit bytes up to its first 0,
// upper-cased into CapturedPath's block.
ALWAYS_INLINE void CapturePath(uint16_t pathOffset) {
    CapturedPath.Length = PeekUpperCase(pathOffset, TextBytes(CapturedPath), CaptureLimit);
}

// The open request's work, apart so that every other request costs only
// the function test.
__attribute__((noinline, noclone)) RESIDENT_CODE void RedirectOpen(uint32_t pathSegment, uint32_t pathOffset) {
    SetPeekSegment(uint16_t(pathSegment));
    CapturePath(uint16_t(pathOffset));
    // Only a drive-qualified path ("X:...") is redirected: rewriting the
    // first byte of a relative path could never reach the install drive.
    // A path of one byte or none holds no colon there, nor any name.
    const uint16_t length = CapturedPath.Length;
    if (length >= 2 && CapturedBytes[1] == ':' && HoldsKeptName(CapturedBytes, length)) {
        PokeByte(uint16_t(pathOffset), DriveCode);
        PlayTone(800, 1);
    }
    SetPeekSegment();
}

}  // namespace

RESIDENT_CODE void RedirectOpenRequest(uint32_t pathSegment, uint32_t pathOffset, uint32_t ax) {
    if (uint8_t(ax >> 8) == OpenFunction) RedirectOpen(pathSegment, pathOffset);
}
