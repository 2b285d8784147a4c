#include "resident/layout.h"
#include "resident/signature.h"
#include "text/text.h"

RESIDENT_VAR(uint16_t, PrivateStackTop);

#if !defined(ZOT_HOST)
extern "C" char SignatureArea[], ResidentStackTop[], ResidentTexts[];
uint16_t SignatureDistance() { return uint16_t(uintptr_t(SignatureArea) >> 4); }
uint16_t ResidentStackTopOffset() { return uint16_t(uintptr_t(ResidentStackTop)); }
uint16_t ResidentTextsOffset() { return uint16_t(uintptr_t(ResidentTexts)); }
#else
// The host has no linker layout: figures that tests can rely on. The kept
// bytes go where the store begins, as on DOS they go over the installer.
uint16_t SignatureDistance() { return uint16_t(SegOffset(&Signature) >> 4); }
uint16_t ResidentStackTopOffset() { return 0xFFF0; }
uint16_t ResidentTextsOffset() { return StoreStart(); }
#endif
