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

void ExitWith(uint8_t code) {
    ExitCode = code;
    ExitProgram();
}

namespace {

// The text store's size in a program block of `blockBytes` (from the PSP):
// all of it past the image, up to the segment's last paragraph.
constexpr uint32_t StoreLimit = 0xFFF0;
uint16_t StoreRoom(uint32_t blockBytes) {
    const uint32_t end = blockBytes < StoreLimit ? blockBytes : StoreLimit;
    const uint32_t start = StoreStart();
    return end > start ? uint16_t((end - start) & ~1u) : 0;
}

}  // namespace

void StartUpMain() {
    PspSegment = Machine::DataSegment();
    Signature.DataSegment = Machine::DataSegment();
    RecordDosFacts();
    // The installer run takes the whole segment if DOS has it: all past the
    // image is text store. Refused, the block stays as DOS gave it (the
    // entry made sure it holds the image and a small store). Keep-resident
    // later keeps only the resident extent and the kept texts.
    Dos::ResizeBlock(PspSegment, 0x1000);
    const uint16_t block = Machine::FarRead16(uint16_t(PspSegment - 1), Dos::McbSize);
    PrivateStackTop = ResidentStackTopOffset();
    SetPeekSegment();
    InitTextStore(StoreRoom(uint32_t(block) * 16));
    MainRoutine();
    ExitProgram();
}
