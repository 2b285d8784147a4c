/*
 * Holds the start-up facts: two stay resident, CriticalErrorFlag is transient.
 */
#include "dos/facts.h"

RESIDENT_VAR(uint16_t, PspSegment);
RESIDENT_VAR(uint16_t, DosVersion);
TRANSIENT_VAR(FarAddress, CriticalErrorFlag);
