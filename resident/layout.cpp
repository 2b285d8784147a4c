#include "resident/layout.h"
#include "resident/signature.h"
#include "text/text.h"

RESIDENT_VAR(uint16_t, PrivateStackTop);

#if !defined(ZOT_HOST)
extern "C" char SignatureArea[], ResidentStackTop[], ResidentTexts[], TrBssStart[], TrBssEnd[];
uint16_t SignatureDistance() { return uint16_t(uintptr_t(SignatureArea) >> 4); }
uint16_t ResidentStackTopOffset() { return uint16_t(uintptr_t(ResidentStackTop)); }
uint16_t ResidentTextsOffset() { return uint16_t(uintptr_t(ResidentTexts)); }
uint16_t TransientVariablesStart() { return uint16_t(uintptr_t(TrBssStart)); }
uint16_t TransientVariablesEnd() { return uint16_t(uintptr_t(TrBssEnd)); }
#else
// The host has no linker layout: figures that tests can rely on. The kept
// texts stay where the store packs them.
uint16_t SignatureDistance() { return uint16_t(SegOffset(&Signature) >> 4); }
uint16_t ResidentStackTopOffset() { return 0xFFF0; }
uint16_t ResidentTextsOffset() { return StoreStart(); }
uint16_t TransientVariablesStart() { return Host::TransientZone; }
uint16_t TransientVariablesEnd() { return Host::StoreZone; }
#endif
