// Open-request redirection: runs inside INT 21h on the private stack.
#include "redirector/redirect.h"
#include "redirector/tone.h"
#include "text/memaccess.h"

RESIDENT_VAR(TableRecord, NameTable);
RESIDENT_VAR(int16_t, FileCount);
RESIDENT_VAR(int16_t, DriveCode);
RESIDENT_VAR(TextDescriptor, CapturedPath);

RESIDENT_CODE void CapturePath(uint16_t pathOffset) {
    AssignText(CapturedPath, EmptyText());
    for (uint16_t i = 0; i < CaptureLimit; ++i) {
        uint16_t b = PeekByte(uint16_t(pathOffset + i));
        if (b == 0) break;
        TextDescriptor& joined = ConcatText(CapturedPath, CharText(int16_t(b)));
        // A short store cuts the join: stop there and keep the whole prefix
        // captured so far, so that what is matched is the path's true start.
        if (joined.Length != i + 1) {
            ReleaseIfTemp(joined);
            break;
        }
        AssignText(CapturedPath, joined);
    }
    AssignText(CapturedPath, UpperCase(CapturedPath));
}

RESIDENT_CODE int16_t FindKeptName(const TextDescriptor& path) {
    const int16_t limit = FileCount;
    for (int16_t k = 1; k <= limit; ++k)
        if (FindText(path, SlotOf(NameTable, uint16_t(k))) != 0) return k;
    return 0;
}

RESIDENT_CODE void RedirectOpenRequest(uint16_t ax, uint16_t pathSegment, uint16_t pathOffset) {
    if (int16_t(ax) / 256 != OpenFunction) return;
    SetPeekSegment(pathSegment);
    CapturePath(pathOffset);
    // Only a drive-qualified path ("X:...") is redirected: rewriting the
    // first byte of a relative path could never reach the install drive.
    if (FindKeptName(CapturedPath) != 0 && PeekByte(uint16_t(pathOffset + 1)) == ':') {
        PokeByte(pathOffset, DriveCode);
        PlayTone(800, 1);
    }
    SetPeekSegment();
}
