// The mission scan: list \MISSION (or \CLASSIC) on the given drive, report
// the count, and build the NameTable the resident redirection matches
// against. Only names are read; no file is opened.
#include "dos/dos.h"
#include "installer/installer.h"
#include "installer/messages.h"
#include "installer/startup.h"
#include "platform/libc.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"
#include "resident/layout.h"
#include "text/console.h"

TRANSIENT_VAR(TableRecord, NameTable);
TRANSIENT_VAR(TextDescriptor, SearchPattern);
TRANSIENT_VAR(TextDescriptor, FoundName);
// Of the names counted, how many from the first on the store can hold with
// their slots.
TRANSIENT_VAR(uint16_t, FittingNames);

namespace {
constexpr uint16_t PatternLimit = 79;
// The smallest text store an install takes: its names, their table and,
// when DOS has no block for it, their index.
constexpr uint16_t InstallStore = 2048;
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

// What a kept name takes in the store: its slot, its OwnerWord, its bytes.
constexpr uint16_t SlotAndOwner = 4 + 2;
// Kept aside while names are counted against the store: the table's
// OwnerWord, and FoundName's old and new copy while a name is taken.
constexpr uint16_t TakingRoom = 2 + 2 * (2 + 13);

// Counts the names (a DOS directory holds at most 65,535) and, in
// FittingNames, how many of them from the first the store can keep whole.
uint16_t CountingPass() {
    CompactStore();
    uint16_t room = FreeBytes > TakingRoom ? uint16_t(FreeBytes - TakingRoom) : 0;
    uint16_t count = 0;
    FittingNames = 0;
    AssignText(FoundName, DirFirst(SearchPattern));
    while (FoundName.Length != 0) {
        const uint16_t need = uint16_t(SlotAndOwner + FoundName.Length);
        if (FittingNames == count && room >= need) {
            room = uint16_t(room - need);
            ++FittingNames;
        }
        if (count != 0xFFFF) ++count;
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

// The install cannot go on in the memory DOS gave.
[[noreturn]] void NoMemory() {
    PrintLine(LIT(MSG_NO_MEMORY));
    ExitWith(EXIT_NO_MEMORY);
}

// "E:" for the drive code's letter.
TextDescriptor& DriveText() { return ConcatText(CharText(DriveCode), LIT(":")); }

// The CD's own letter given: the install drive is never served, so there
// is nothing to serve.
void RefuseTheCd(uint32_t cdroms) {
    if (cdroms == 0 || cdroms != DriveBit(DriveCode)) return;
    PrintText(LIT("Error -> "));
    PrintText(DriveText());
    PrintLine(LIT(" is the CD-ROM drive: give the hard drive instead (ZOT C)"));
    ExitCode = EXIT_NO_FILES;
    ShowHelpAndExit();
}

// When no CD-ROM drive is known, every drive but the floppies and the
// install drive is served: a copy from another disk's \MISSION would then
// read the install drive's file. Say so.
void WarnNoCd(uint32_t cdroms) {
    if (cdroms != 0) return;
    PrintText(LIT("Warning -> no CD-ROM drive found: serving every drive but A:, B: and "));
    PrintLine(DriveText());
    PrintLine(LIT("           load the CD-ROM driver, or mount the CD as a CD, before ZOT"));
}

}  // namespace

void MissionScan() {
    AssignText(CommandText, TrimRight(TrimLeft(CommandText)));
    DriveCode = FirstCode(CommandText);
    const uint32_t cdroms = FindCdromDrives();
    RefuseTheCd(cdroms);
    AssignText(SearchPattern, ConcatText(CommandText, LIT(":\\MISSION\\*.*")));
    RecordServedForm(LIT(":\\MISSION\\"));
    FileCount = CountingPass();

    if (FileCount == 0) {
        PrintText(ConcatText(LIT("No files found in "), SearchPattern));
        PrintText(LIT(" -> checking "));
        AssignText(SearchPattern, ConcatText(CommandText, LIT(":\\CLASSIC\\*.*")));
        RecordServedForm(LIT(":\\CLASSIC\\"));
        PrintLine(SearchPattern);
        FileCount = CountingPass();
        if (FileCount == 0) {
            PrintLine(ConcatText(LIT("Error -> no files found in "), SearchPattern));
            ExitCode = EXIT_NO_FILES;
            ShowHelpAndExit();
        }
    }

    PrintCount(FileCount);
    PrintText(LIT(" found in "));
    PrintLine(SearchPattern);
    if (StoreSize < InstallStore) NoMemory();

    ServedDrives = ServedDrivesOf(cdroms, DriveCode);
    InstallDrives = DriveBit(DriveCode);
    const uint16_t found = FileCount;

    // The table for the names the store can hold: more files than that
    // never take room from the names it keeps. The count left room for it.
    if (!ReserveTable(NameTable, FittingNames)) NoMemory();

    // Fill pass. It stops at the first name the store cannot hold whole, so
    // that no empty or cut slot ever widens what gets redirected. A name
    // longer than a served path's last part can be is passed over.
    const uint16_t slots = NameTable.Count;
    FileCount = 0;
    bool whole = TakeWholeName(DirFirst(SearchPattern));
    while (whole && FoundName.Length != 0 && FileCount < slots) {
        if (FoundName.Length > LongestServedName) {
            whole = TakeWholeName(DirNext());
            continue;
        }
        TextDescriptor& slot = SlotOf(NameTable, uint16_t(FileCount + 1));
        AssignText(slot, FoundName);
        if (slot.Length != FoundName.Length) {
            ReleaseText(slot);
            break;
        }
        ++FileCount;
        whole = TakeWholeName(DirNext());
    }
    AssignText(FoundName, EmptyText());

    // Not one name kept: an install would serve nothing.
    if (!BuildNameIndex(ResidentTextsOffset()) || FileCount == 0) NoMemory();
    if (FileCount < found) {
        PrintText(LIT("Warning -> only"));
        PrintCount(FileCount);
        PrintLine(LIT("names kept, the rest are ignored"));
    }
    WarnNoCd(cdroms);
}
