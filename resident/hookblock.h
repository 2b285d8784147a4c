/* The HookBlock: what ties a hooked interrupt to the program. 18 words,
 * 36 bytes, at the same offset in every copy of the program; a later run
 * reads and writes a resident copy's block in place. The offsets below are
 * used by the assembly gate and checked against the C++ record: change
 * both together. */
#ifndef ZOT_RESIDENT_HOOKBLOCK_H
#define ZOT_RESIDENT_HOOKBLOCK_H

#define HB_AX 0
#define HB_BX 2
#define HB_CX 4
#define HB_DX 6
#define HB_BP 8
#define HB_SI 10
#define HB_DI 12
#define HB_FLAGS 14
#define HB_DS 16
#define HB_ES 18
#define HB_SAVED_SS 20
#define HB_SAVED_SP 22
#define HB_BUSY 24
#define HB_PREVIOUS_OFFSET 26
#define HB_PREVIOUS_SEGMENT 28
#define HB_ENTRY_OFFSET 30
#define HB_ENTRY_SEGMENT 32
#define HB_INTERRUPT_NUMBER 34
#define HB_SIZE 36

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>
#include "platform/segment.h"
#include "redirector/redirect.h"

struct HookBlock {
    uint16_t AX, BX, CX, DX, BP, SI, DI;
    uint16_t Flags;
    uint16_t DS, ES;
    uint16_t SavedSS, SavedSP;
    uint16_t Busy;             // -1 while a captured request is handled
    uint16_t PreviousOffset, PreviousSegment;
    uint16_t EntryOffset, EntrySegment;  // EntrySegment 0: not hooked
    uint16_t InterruptNumber;
};

static_assert(sizeof(HookBlock) == HB_SIZE, "HookBlock layout");
static_assert(offsetof(HookBlock, Flags) == HB_FLAGS, "HookBlock layout");
static_assert(offsetof(HookBlock, DS) == HB_DS, "HookBlock layout");
static_assert(offsetof(HookBlock, SavedSP) == HB_SAVED_SP, "HookBlock layout");
static_assert(offsetof(HookBlock, Busy) == HB_BUSY, "HookBlock layout");
static_assert(offsetof(HookBlock, PreviousOffset) == HB_PREVIOUS_OFFSET, "HookBlock layout");
static_assert(offsetof(HookBlock, EntrySegment) == HB_ENTRY_SEGMENT, "HookBlock layout");
static_assert(offsetof(HookBlock, InterruptNumber) == HB_INTERRUPT_NUMBER, "HookBlock layout");
// The redirection reads the captured registers through the HookBlock.
static_assert(offsetof(CapturedRegisters, SI) == HB_SI && offsetof(CapturedRegisters, DS) == HB_DS &&
                  sizeof(CapturedRegisters) == HB_DS + 2,
              "CapturedRegisters is the HookBlock's start");

RESIDENT_EXTERN(HookBlock, Hook);          // the INT 21h hook
RESIDENT_EXTERN(uint16_t, ResidentMark);   // 0 until the image is resident
// The interrupt whose captured request runs on the private stack, 0 when
// it is free. The gate writes it on the way in and out, but nothing reads
// it: with one hooked interrupt the Busy mark already keeps a second
// capture off the private stack.
RESIDENT_EXTERN(uint16_t, StackOwner);

// Records the current vector of hook.InterruptNumber and puts
// RedirectorEntry on it.
void HookInterrupt(HookBlock& hook);
uint16_t RedirectorEntryOffset();
#endif

#endif
