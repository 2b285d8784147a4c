#include "resident/layout.h"
#include "resident/signature.h"

RESIDENT_VAR(uint16_t, PrivateStackTop);

#if !defined(ZOT_HOST)
extern "C" char SignatureArea[], ResidentEnd[], ResidentStackTop[];
uint16_t KeptParagraphs() { return uint16_t(uintptr_t(ResidentEnd) >> 4); }
uint16_t SignatureDistance() { return uint16_t(uintptr_t(SignatureArea) >> 4); }
uint16_t ResidentStackTopOffset() { return uint16_t(uintptr_t(ResidentStackTop)); }
#else
// The host has no linker layout: fixed figures that tests can rely on.
uint16_t KeptParagraphs() { return 0x0120; }
uint16_t SignatureDistance() { return uint16_t(SegOffset(&Signature) >> 4); }
uint16_t ResidentStackTopOffset() { return 0xFFF0; }
#endif
