/*
 * Holds the one segment that PeekByte and PokeByte share until SetPeekSegment changes it.
 */
#include "text/memaccess.h"

RESIDENT_VAR(uint16_t, PeekSegment);
