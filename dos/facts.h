// Facts about the process and DOS, recorded once at start-up and read by the
// installer, the residency services and the interrupt gate alike. A later run
// reads a resident copy's PspSegment at the same offset in that copy's data.
#pragma once
#include <stdint.h>
#include "platform/machine.h"

RESIDENT_EXTERN(uint16_t, PspSegment);          // the program's own PSP
RESIDENT_EXTERN(uint16_t, DosVersion);          // AL major, AH minor of 30h
TRANSIENT_EXTERN(FarAddress, CriticalErrorFlag);  // offset 0: not found

ALWAYS_INLINE uint8_t DosMajor() { return uint8_t(DosVersion); }
