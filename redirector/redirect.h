// The resident redirection of open requests and the copy guard beside it,
// and the installer's results they use.
#ifndef ZOT_REDIRECTOR_REDIRECT_H
#define ZOT_REDIRECTOR_REDIRECT_H

// The highest function the interrupt gate hands on to RedirectOpenRequest.
#define WATCHED_LAST 0x6C

// CapturedRegisters, as the assembly reads them.
#define CR_AX 0
#define CR_BX 2
#define CR_DX 6
#define CR_SI 10
#define CR_DS 16

// The guard's records (GuardArea) at PspGuard, in the PSP; the answer of
// INT 21h 60h at PathAnswer, past them (platform/dos/zot.ld).
#define GA_WRITTEN_BY 0
#define GA_READ_BY 2
#define GA_WRITTEN 4
#define GA_READ 16
#define GA_SIZE 28

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>
#include "text/text.h"

RESIDENT_EXTERN(uint16_t, FileCount);      // names kept (their index: redirector/nameindex.h)
RESIDENT_EXTERN(int16_t, DriveCode);       // low byte replaces a path's first byte
// The install drive, bit 0 for A: (0 when DriveCode is no letter): whose
// kept files the guard watches.
RESIDENT_EXTERN(uint32_t, InstallDrives);

constexpr int16_t OpenFunction = 0x3D;

// Installation: what follows the drive letter in a served path, the
// listed directory between its backslashes (":\MISSION\" or ":\CLASSIC\").
void RecordServedForm(const TextDescriptor& form);
// Installation: the guard's records, empty.
void ClearGuard();

// A captured request's registers as the interrupt gate records them: the
// first fields of the HookBlock (resident/hookblock.h checks the layout).
struct CapturedRegisters {
    uint16_t AX, BX, CX, DX, BP, SI, DI, Flags, DS;
};
static_assert(offsetof(CapturedRegisters, BX) == CR_BX && offsetof(CapturedRegisters, DX) == CR_DX &&
                  offsetof(CapturedRegisters, SI) == CR_SI && offsetof(CapturedRegisters, DS) == CR_DS,
              "CapturedRegisters layout");

// The guard's two records: a kept name each (as CapturedName holds it) and
// the process that made it, 0 for none.
struct GuardArea {
    uint16_t WrittenBy, ReadBy;
    uint8_t Written[12], Read[12];
};
static_assert(offsetof(GuardArea, ReadBy) == GA_READ_BY && offsetof(GuardArea, Written) == GA_WRITTEN &&
                  offsetof(GuardArea, Read) == GA_READ && sizeof(GuardArea) == GA_SIZE,
              "GuardArea layout");

// The requests the gate hands to RedirectOpenRequest, one bit a function
// (bit n of byte n / 8), up to WatchedLast; the gate passes every other one
// on at once.
constexpr uint8_t WatchedLast = WATCHED_LAST;
extern "C" const uint8_t WatchedFunctions[WatchedLast / 8 + 1];

// RedirectOpenRequest (redirector/request.S) runs for each captured request
// of a function WatchedFunctions names, with the caller's registers and the
// current process (FFFFh under DOS 2):
// - an open (3Dh) of a kept name in the served form is sent to the install
//   drive and beeps, unless the install drive's file of that name is being
//   written; the name is then being read;
// - a create (3Ch, 5Bh) or an open for writing (3Dh, 6Ch) of the install
//   drive's file of a kept name is refused while that name is being read:
//   the gate answers the caller with CF set and AX = 5 (access denied);
//   otherwise the name is being written;
// - a close (3Eh), an EXEC (4Bh) and the ends of a process (00h, 31h, 4Ch)
//   end both records.
// Its host twin (redirector/request_host.cpp) takes the registers so; true
// means refused.
bool RedirectOpenRequest(const CapturedRegisters& r, uint16_t process);
// The beep of a redirected open.
extern "C" void Beep();
#endif

#endif
