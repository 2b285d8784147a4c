// Start-up: DOS facts, the memory block, the private stack and the peek
// segment, then the main routine.
#include "installer/startup.h"
#include "dos/dos.h"
#include "resident/layout.h"
#include "resident/signature.h"
#include "text/memaccess.h"
#include "text/text.h"

TRANSIENT_VAR(uint8_t, ExitCode);

uint16_t FindCriticalErrorFlag(uint16_t dosSegment) {
    // DOS before 3.10 has no call for it: look for the INT 28h that follows
    // DOS's "CMP byte [flag], imm" in its idle loop, and take the flag's
    // offset from that instruction. DOS's memory is only read.
    for (uint32_t place = 7; place < 0xFFFF; ++place) {
        uint16_t p = uint16_t(place);
        if (Machine::FarRead8(dosSegment, p) != 0xCD) continue;
        if (Machine::FarRead8(dosSegment, uint16_t(p + 1)) != 0x28) continue;
        if (Machine::FarRead8(dosSegment, uint16_t(p - 7)) == 0x80 &&
            Machine::FarRead8(dosSegment, uint16_t(p - 6)) == 0x3E)
            return Machine::FarRead16(dosSegment, uint16_t(p - 5));
    }
    return 0;
}

void RecordDosFacts() {
    DosVersion = Dos::GetVersion();
    FarAddress inDos = Dos::GetInDosAddress();
    CriticalErrorFlag.Segment = inDos.Segment;
    uint16_t version = uint16_t(uint8_t(DosVersion) * 256 + (DosVersion >> 8));
    if (version >= 0x030A)
        CriticalErrorFlag.Offset = uint16_t(inDos.Offset - 1);
    else
        CriticalErrorFlag.Offset = FindCriticalErrorFlag(inDos.Segment);
}

void ExitProgram() { Dos::Exit(ExitCode); }

#if !defined(ZOT_HOST)
extern "C" char ImageEnd[];
uint16_t ImageParagraphs() { return uint16_t(uintptr_t(ImageEnd) >> 4); }
#else
uint16_t ImageParagraphs() { return 0x1000; }
#endif

void StartUpMain() {
    PspSegment = Machine::DataSegment();
    Signature.DataSegment = Machine::DataSegment();
    RecordDosFacts();
    // The installer run needs its whole image; keep-resident later keeps
    // only the resident extent.
    Dos::ResizeBlock(PspSegment, ImageParagraphs());
    PrivateStackTop = ResidentStackTopOffset();
    SetPeekSegment();
    InitTextStore(2048);
    MainRoutine();
    ExitProgram();
}
