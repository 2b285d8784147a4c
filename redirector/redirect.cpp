// Open-request redirection and the copy guard: the resident data, the
// functions the gate hands on, and the beep. The requests themselves are
// decided in assembly (redirector/request.S; its host twin is
// redirector/request_host.cpp), the served-form test and the name lookup
// in redirector/servedpath.S.
#include "redirector/redirect.h"
#include "redirector/guard.h"
#include "redirector/nameindex.h"
#include "redirector/tone.h"

RESIDENT_VAR(KeptGroupArray, KeptGroups);
RESIDENT_VAR(ServedFormArea, ServedForm);
RESIDENT_VAR(uint32_t, ServedDrives);
RESIDENT_VAR(uint32_t, InstallDrives);
RESIDENT_VAR(CapturedNameArea, CapturedName);
RESIDENT_VAR(uint16_t, FileCount);
RESIDENT_VAR(int16_t, DriveCode);

#if defined(ZOT_HOST)
GuardArea& PspGuard = *reinterpret_cast<GuardArea*>(SegPointer(GuardAreaOffset));
#endif

namespace {

constexpr bool Watched(uint16_t function) {
    return function == 0x00 || function == 0x31 || function == CreateFunction || function == OpenFunction ||
           function == CloseFunction || function == 0x4B || function == 0x4C || function == CreateNewFunction ||
           function == ExtendedOpenFunction;
}
constexpr uint8_t WatchedByte(uint16_t byte) {
    uint8_t bits = 0;
    for (uint16_t bit = 0; bit < 8; ++bit)
        if (Watched(uint16_t(byte * 8 + bit))) bits = uint8_t(bits | 1 << bit);
    return bits;
}

}  // namespace

extern "C" RESIDENT_CONST const uint8_t WatchedFunctions[WatchedLast / 8 + 1] = {
    WatchedByte(0), WatchedByte(1), WatchedByte(2),   WatchedByte(3),   WatchedByte(4),
    WatchedByte(5), WatchedByte(6), WatchedByte(7),   WatchedByte(8),   WatchedByte(9),
    WatchedByte(10), WatchedByte(11), WatchedByte(12), WatchedByte(13)};
static_assert(sizeof(WatchedFunctions) == 14, "one initialiser a byte");

extern "C" RESIDENT_CODE void Beep() { PlayTone(800, 1); }

void ClearGuard() { PspGuard.WrittenBy = PspGuard.ReadBy = 0; }

void RecordServedForm(const TextDescriptor& form) {
    for (uint16_t i = 0; i < ServedFormLength; ++i) {
        const uint8_t b = TextBytes(form)[i];
        ServedForm[i] = b;
        ServedForm[ServedFormLength + i] = b >= 'A' && b <= 'Z' ? uint8_t(b | 0x20) : b;
    }
}
