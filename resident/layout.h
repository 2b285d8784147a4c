// The resident image's layout, from the linker script (stand-ins on the
// host), and the private stack the interrupt gate switches to.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

RESIDENT_EXTERN(uint16_t, PrivateStackTop);  // where captured requests start

uint16_t SignatureDistance();       // D: SignatureArea segment - PSP segment
uint16_t ResidentStackTopOffset();  // top of the private stack area
uint16_t ResidentTextsOffset();     // where the kept bytes go, just past the private stack
