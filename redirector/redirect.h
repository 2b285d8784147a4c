// The resident redirection of open requests, and the installer's results it
// matches against.
#pragma once
#include <stdint.h>
#include "text/text.h"

RESIDENT_EXTERN(TableRecord, NameTable);   // kept names, slots 1..FileCount
RESIDENT_EXTERN(int16_t, FileCount);
RESIDENT_EXTERN(int16_t, DriveCode);       // low byte replaces a path's first byte
RESIDENT_EXTERN(TextDescriptor, CapturedPath);

constexpr int16_t OpenFunction = 0x3D;
constexpr uint16_t CaptureLimit = 65;
// Store bytes a capture of CaptureLimit bytes needs at its peak: the old
// text, the one-byte text and the joined text together.
constexpr uint16_t CaptureRoom = 2 * CaptureLimit + 6;

// Called by the interrupt gate for every captured INT 21h request, with the
// caller's AX, DS and DX.
extern "C" void RedirectOpenRequest(uint16_t ax, uint16_t pathSegment, uint16_t pathOffset);
void CapturePath(uint16_t pathOffset);
int16_t FindKeptName(const TextDescriptor& path);
