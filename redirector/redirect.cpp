// Open-request redirection: runs inside INT 21h on the private stack. It
// reads the caller's path into CapturedPath's block, which the installer
// reserved once, and matches the kept names against it in place: no text is
// made or released at interrupt time.
#include "redirector/redirect.h"
#include "redirector/tone.h"
#include "text/memaccess.h"

RESIDENT_VAR(TableRecord, NameTable);
RESIDENT_VAR(int16_t, FileCount);
RESIDENT_VAR(int16_t, DriveCode);
RESIDENT_VAR(TextDescriptor, CapturedPath);

bool PrepareCapture() {
    AssignText(CapturedPath, NewTempText(CaptureLimit));
    return CapturedPath.Length == CaptureLimit;
}

namespace {

// The caller's path, at most CaptureLimit bytes up to its first 0,
// upper-cased into CapturedPath's block.
ALWAYS_INLINE void CapturePath(uint16_t pathOffset) {
    uint8_t* p = TextBytes(CapturedPath);
    const uint16_t length = PeekString(pathOffset, p, CaptureLimit);
    for (uint16_t n = length; n != 0; --n, ++p)
        if (uint8_t(*p - 'a') < 26) *p = uint8_t(*p - 0x20);
    CapturedPath.Length = length;
}

// Whether one of the kept names, slots 1 to FileCount in order, occurs in
// the path.
ALWAYS_INLINE bool HoldsKeptName(const TextDescriptor& path) {
    const TextDescriptor* name = &SlotOf(NameTable, 1);
    for (int16_t k = FileCount; k > 0; --k, ++name)
        if (FindBytes(path, *name) != 0) return true;
    return false;
}

}  // namespace

RESIDENT_CODE void RedirectOpenRequest(uint16_t ax, uint16_t pathSegment, uint16_t pathOffset) {
    if (ax >> 8 != OpenFunction) return;
    SetPeekSegment(pathSegment);
    CapturePath(pathOffset);
    // Only a drive-qualified path ("X:...") is redirected: rewriting the
    // first byte of a relative path could never reach the install drive.
    if (HoldsKeptName(CapturedPath) && PeekByte(uint16_t(pathOffset + 1)) == ':') {
        PokeByte(pathOffset, DriveCode);
        PlayTone(800, 1);
    }
    SetPeekSegment();
}
