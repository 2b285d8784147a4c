#include "resident/signature.h"

#if defined(ZOT_HOST)
SignatureRecord& Signature = *reinterpret_cast<SignatureRecord*>(
    Host::SegmentBase() + Host::SegmentAllocate(sizeof(SignatureRecord), 16, Host::Zone::Resident));
#else
// The linker script puts this section, alone, at SignatureArea.
__attribute__((section(".res.signature"), aligned(16))) SignatureRecord Signature;
#endif
