// The resident redirection of open requests, and the installer's results it
// uses.
#pragma once
#include <stdint.h>
#include "text/text.h"

RESIDENT_EXTERN(uint16_t, FileCount);      // names kept (their index: redirector/nameindex.h)
RESIDENT_EXTERN(int16_t, DriveCode);       // low byte replaces a path's first byte

constexpr int16_t OpenFunction = 0x3D;

// Installation: what follows the drive letter in a served path, the
// listed directory between its backslashes (":\MISSION\" or ":\CLASSIC\").
void RecordServedForm(const TextDescriptor& form);

// Called by the interrupt gate for every captured INT 21h request, with the
// caller's DS, DX and AX (16-bit values, passed zero-extended). AX comes
// last: in the register the other two do not need, its test for function
// 3Dh is all that any other request costs here.
extern "C" void RedirectOpenRequest(uint32_t pathSegment, uint32_t pathOffset, uint32_t ax);
