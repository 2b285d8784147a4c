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
    CapturedPath.Length = PeekUpperCase(pathOffset, TextBytes(CapturedPath), CaptureLimit);
}

// Whether one of the kept names, slots 1 to FileCount in order, occurs in
// the path.
ALWAYS_INLINE bool HoldsKeptName(const TextDescriptor& path) {
    const TextDescriptor* name = &SlotOf(NameTable, 1);
    for (int16_t k = FileCount; k > 0; --k, ++name)
        if (FindBytes(path, *name) != 0) return true;
    return false;
}

// The open request's work, apart so that every other request costs only
// the function test.
__attribute__((noinline, noclone)) RESIDENT_CODE void RedirectOpen(uint32_t pathSegment, uint32_t pathOffset) {
    SetPeekSegment(uint16_t(pathSegment));
    CapturePath(uint16_t(pathOffset));
    // Only a drive-qualified path ("X:...") is redirected: rewriting the
    // first byte of a relative path could never reach the install drive.
    if (HoldsKeptName(CapturedPath) && PeekByte(uint16_t(pathOffset + 1)) == ':') {
        PokeByte(uint16_t(pathOffset), DriveCode);
        PlayTone(800, 1);
    }
    SetPeekSegment();
}

}  // namespace

RESIDENT_CODE void RedirectOpenRequest(uint32_t pathSegment, uint32_t pathOffset, uint32_t ax) {
    if (uint8_t(ax >> 8) == OpenFunction) RedirectOpen(pathSegment, pathOffset);
}
