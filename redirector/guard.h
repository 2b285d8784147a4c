// The functions the redirection and the copy guard tell apart, and where
// the guard keeps its records.
#pragma once
#include <stdint.h>
#include "platform/segment.h"
#include "redirector/redirect.h"

constexpr uint8_t CreateFunction = 0x3C, CloseFunction = 0x3E, CreateNewFunction = 0x5B,
                  ExtendedOpenFunction = 0x6C;
// The access mode in 3Dh's AL and 6Ch's BL: 0 read, 1 write, 2 both.
constexpr uint16_t AccessModes = 7;

// The records, and the 128-byte answer of INT 21h 60h, lie in the PSP's
// FCB and command-tail area, which nothing uses once ZOT is resident: at
// PspGuard (5Ch) and PathAnswer (80h), placed by platform/dos/zot.ld.
constexpr uint16_t GuardAreaOffset = 0x5C;
constexpr uint16_t AnswerOffset = 0x80;
static_assert(GuardAreaOffset + sizeof(GuardArea) <= AnswerOffset, "the guard's records fit below the answer");

#if defined(ZOT_HOST)
extern GuardArea& PspGuard;
#else
extern "C" GuardArea PspGuard;
#endif
