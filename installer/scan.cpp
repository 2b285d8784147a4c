// The mission scan: list \MISSION (or \CLASSIC) on the given drive, report
// the count, and build the NameTable the resident redirection matches
// against. Only names are read; no file is opened.
#include "dos/dos.h"
#include "installer/installer.h"
#include "installer/startup.h"
#include "platform/libc.h"
#include "redirector/redirect.h"
#include "text/console.h"

TRANSIENT_VAR(TextDescriptor, SearchPattern);
TRANSIENT_VAR(TextDescriptor, FoundName);

namespace {
constexpr uint16_t PatternLimit = 79;
using DtaArea = uint8_t[Dos::DtaSize + 1];
using PatternArea = uint8_t[PatternLimit + 1];
}  // namespace

TRANSIENT_VAR(DtaArea, Dta);
TRANSIENT_VAR(PatternArea, PatternBuffer);
TRANSIENT_VAR(TextDescriptor, DirResult);

const TextDescriptor& DirFirst(const TextDescriptor& pattern) {
    Dos::SetDta(SegOffset(Dta));
    uint16_t length = pattern.Length < PatternLimit ? pattern.Length : PatternLimit;
    CopyForward(PatternBuffer, TextBytes(pattern), length);
    PatternBuffer[length] = 0;
    ReleaseIfTemp(pattern);

    bool found = PatternBuffer[0] == 0 ? Dos::FindNext()
                                       : Dos::FindFirst(SegOffset(PatternBuffer), Dos::FindFiles);
    DirResult.Length = 0;
    if (found) {
        uint16_t name = uint16_t(SegOffset(Dta) + Dos::DtaName);
        uint16_t n = 0;
        while (n < Dos::DtaSize - Dos::DtaName && SegPointer(name)[n] != 0) ++n;
        DirResult.Position = name;
        DirResult.Length = n;
    }
    return DirResult;
}

const TextDescriptor& DirNext() { return DirFirst(EmptyText()); }

namespace {

int16_t CountingPass() {
    int16_t count = 0;
    AssignText(FoundName, DirFirst(SearchPattern));
    while (FoundName.Length != 0) {
        ++count;
        AssignText(FoundName, DirNext());
    }
    return count;
}

bool SameText(const TextDescriptor& a, const TextDescriptor& b) {
    return a.Length == b.Length && SameBytes(TextBytes(a), TextBytes(b), a.Length);
}

// FoundName := the directory result; false when the store could not hold
// the whole name (a cut or an unchanged FoundName).
bool TakeWholeName(const TextDescriptor& result) {
    AssignText(FoundName, result);
    return SameText(FoundName, result);
}

// What the store will have for the resident image once the fill is over
// and FoundName is given up.
uint16_t RoomAfterFill() {
    CompactStore();
    return uint16_t(FreeBytes + (FoundName.Length != 0 ? FoundName.Length + 2 : 0));
}

}  // namespace

void MissionScan() {
    AssignText(CommandText, TrimRight(TrimLeft(CommandText)));
    AssignText(SearchPattern, ConcatText(CommandText, LIT(":\\MISSION\\*.*")));
    FileCount = CountingPass();

    if (FileCount == 0) {
        PrintText(ConcatText(LIT("No files found in "), SearchPattern));
        PrintText(LIT(" -> checking "));
        AssignText(SearchPattern, ConcatText(CommandText, LIT(":\\CLASSIC\\*.*")));
        PrintLine(SearchPattern);
        FileCount = CountingPass();
        if (FileCount == 0) {
            PrintLine(ConcatText(LIT("Error -> no files found in "), SearchPattern));
            ShowHelpAndExit();
        }
    }

    PrintNumber(FileCount);
    PrintText(LIT(" found in "));
    PrintLine(SearchPattern);

    DriveCode = FirstCode(CommandText);

    // Fill pass. It stops at the first name the store cannot hold whole, so
    // that no empty or cut slot ever widens what gets redirected, and at the
    // first name that would leave the resident image too little room to
    // read a path whole, which would make every name kept useless.
    uint16_t slots = ReserveTable(NameTable, uint16_t(FileCount)) ? NameTable.Count : 0;
    FileCount = 0;
    bool whole = TakeWholeName(DirFirst(SearchPattern));
    while (whole && FoundName.Length != 0 && uint16_t(FileCount) < slots) {
        TextDescriptor& slot = SlotOf(NameTable, uint16_t(FileCount + 1));
        AssignText(slot, FoundName);
        if (slot.Length != FoundName.Length || RoomAfterFill() < CaptureRoom) {
            ReleaseText(slot);
            break;
        }
        ++FileCount;
        whole = TakeWholeName(DirNext());
    }
    AssignText(FoundName, EmptyText());
    // The fill left the room a capture needs, more than the path's block.
    PrepareCapture();
}
