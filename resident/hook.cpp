// Putting RedirectorEntry on an interrupt vector.
#include "dos/dos.h"
#include "resident/hookblock.h"

RESIDENT_VAR(HookBlock, Hook);
RESIDENT_VAR(uint16_t, ResidentMark);
RESIDENT_VAR(uint16_t, StackOwner);

#if !defined(ZOT_HOST)
extern "C" char RedirectorEntry[];
uint16_t RedirectorEntryOffset() { return uint16_t(uintptr_t(RedirectorEntry)); }
#else
// The host has no gate: a fixed stand-in for its address.
uint16_t RedirectorEntryOffset() { return 0x0104; }
#endif

void HookInterrupt(HookBlock& hook) {
    uint8_t number = uint8_t(hook.InterruptNumber);
    FarAddress previous = Dos::GetVector(number);
    hook.PreviousOffset = previous.Offset;
    hook.PreviousSegment = previous.Segment;
    hook.EntryOffset = RedirectorEntryOffset();
    hook.EntrySegment = Machine::DataSegment();
    Dos::SetVector(number, FarAddress{hook.EntryOffset, hook.EntrySegment});
}
