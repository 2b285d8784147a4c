// ZOT's main routine: banner, command line, help test, and installation
// control (remove, refuse, report, or scan and install).
#include "dos/dos.h"
#include "installer/installer.h"
#include "installer/messages.h"
#include "installer/startup.h"
#include "redirector/redirect.h"
#include "resident/hookblock.h"
#include "resident/residency.h"
#include "text/console.h"

TRANSIENT_VAR(TextDescriptor, ProgramTitle);
TRANSIENT_VAR(TextDescriptor, CommandText);
TRANSIENT_VAR(uint16_t, CopySegment);

// Copies the tail out of the PSP into a temporary text, less its leading blanks and tabs: for " c
// /u", length 5, skip stops at 1 and 4 bytes are kept. An all-blank tail gives length 0.
TextDescriptor& CommandTail() {
    uint16_t length = Machine::FarRead8(PspSegment, Dos::PspTailLength);
    // Only 127 bytes, 81h to FFh, lie between the length byte and the end of the 256-byte PSP; a
    // larger length would read past it.
    if (length > 127) length = 127;
    uint16_t skip = 0;
    while (skip < length) {
        uint8_t b = Machine::FarRead8(PspSegment, uint16_t(Dos::PspTailBytes + skip));
        if (b != ' ' && b != '\t') break;
        ++skip;
    }
    TextDescriptor& tail = NewTempText(uint16_t(length - skip));
    for (uint16_t i = 0; i < tail.Length; ++i)
        TextBytes(tail)[i] = Machine::FarRead8(PspSegment, uint16_t(Dos::PspTailBytes + skip + i));
    return tail;
}

void MainRoutine() {
    AssignText(ProgramTitle, LIT(ZOT_TITLE));
    PrintLine(EmptyText());
    PrintLine(ProgramTitle);
    PrintLine(EmptyText());
    PrintLine(LIT(ZOT_CREDIT));
    PrintLine(LIT(ZOT_STATUS));

    // Upper-cased once here, so that the searches for HELP and /U also match lower-case input.
    AssignText(CommandText, UpperCase(CommandTail()));
    int16_t first = FindText(CommandText, LIT("?"));
    int16_t second = FindText(CommandText, LIT("HELP"));
    if ((first | second) != 0) ShowHelpAndExit();

    InstallationControl();
}

namespace {

// "/U" or "-U" anywhere in the upper-cased tail. No drive is named "-", so
// "-U" takes nothing from a drive argument.
bool AsksRemoval() {
    return (FindText(CommandText, LIT("/U")) | FindText(CommandText, LIT("-U"))) != 0;
}

}  // namespace

void InstallationControl() {
    CopySegment = FindResidentCopy(ProgramTitle);
    if (CopySegment != 0) {
        if (AsksRemoval()) {
            int16_t unhooked = UnhookResident(Hook, CopySegment);
            // A copy still on the vector must keep its memory: release only
            // once it is out of the chain.
            int16_t released = unhooked != 0 ? ReleaseResident(CopySegment) : 0;
            if ((unhooked & released) == 0) {
                PrintLine(LIT(MSG_REMOVE_FAILED));
                ExitWith(EXIT_NOT_REMOVED);
            }
            PrintLine(LIT(MSG_REMOVED));
        } else {
            PrintLine(LIT(MSG_ALREADY));
        }
        ExitProgram();
    }
    if (AsksRemoval()) {
        PrintLine(LIT(MSG_NOT_INSTALLED));
        ExitProgram();
    }

    MissionScan();
    ClearGuard();

    Hook.InterruptNumber = 0x21;
    HookInterrupt(Hook);
    GoResident(ProgramTitle, FarAddress{IndexBase, IndexBlock}, IndexLength);
}
