// The host's twin of redirector/request.S, step for step, so that the host
// tests decide as ZOT.COM does. A host file: not part of ZOT.COM.
#include "dos/facts.h"
#include "redirector/guard.h"
#include "redirector/nameindex.h"
#include "text/memaccess.h"

#if !defined(ZOT_HOST)
#error "request_host.cpp is the host's: ZOT.COM has redirector/request.S"
#endif

namespace {

bool Holds(uint16_t by, const uint8_t* name, uint16_t process) {
    if (by != process) return false;
    for (uint16_t i = 0; i < LongestServedName; i += 4)
        if (NameDword(name + i) != NameDword(CapturedName + i)) return false;
    return true;
}

void Take(uint16_t& by, uint8_t* name, uint16_t process) {
    by = process;
    for (uint16_t i = 0; i < LongestServedName; ++i) name[i] = CapturedName[i];
}

// The path at segment:offset, tested on `drives` as IsServedPath does. The
// assembly reads the caller's bytes through FS: PeekSegment is left as it
// was.
bool Served(uint16_t segment, uint16_t offset, uint32_t drives) {
    const uint16_t was = PeekSegment;
    SetPeekSegment(segment);
    const bool served = IsServedPath(offset, drives);
    SetPeekSegment(was);
    return served;
}

bool Open(const CapturedRegisters& r, uint16_t process) {
    if (Served(r.DS, r.DX, ServedDrives) && !Holds(PspGuard.WrittenBy, PspGuard.Written, process)) {
        Machine::FarWrite8(r.DS, r.DX, uint8_t(DriveCode));
        Beep();
        Take(PspGuard.ReadBy, PspGuard.Read, process);
    }
    return false;
}

bool GuardWrite(const CapturedRegisters& r, uint16_t offset, uint16_t process) {
    uint16_t segment = r.DS;
    if (DosMajor() >= 3) {
        if (!Machine::CanonicalPath(segment, offset, AnswerOffset)) return false;
        segment = Machine::DataSegment();
        offset = AnswerOffset;
    }
    if (!Served(segment, offset, InstallDrives)) return false;
    if (Holds(PspGuard.ReadBy, PspGuard.Read, process)) return true;
    Take(PspGuard.WrittenBy, PspGuard.Written, process);
    return false;
}

bool Writes(uint16_t mode) { return uint16_t((mode & AccessModes) - 1) <= 1; }

}  // namespace

bool RedirectOpenRequest(const CapturedRegisters& r, uint16_t process) {
    switch (uint8_t(r.AX >> 8)) {
    case OpenFunction:
        if (Writes(r.AX) && GuardWrite(r, r.DX, process)) return true;
        return Open(r, process);
    case CreateFunction:
    case CreateNewFunction:
        return GuardWrite(r, r.DX, process);
    case ExtendedOpenFunction:
        if (Writes(r.BX) || (r.DX & 0x0F) == 2 || (r.DX & 0xF0) == 0x10) return GuardWrite(r, r.SI, process);
        return false;
    default:
        PspGuard.WrittenBy = PspGuard.ReadBy = 0;
        return false;
    }
}
