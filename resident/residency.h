// Staying resident, and finding, unhooking and releasing a resident copy.
// All of it runs in the installer run, never at interrupt time.
#pragma once
#include <stdint.h>
#include "platform/machine.h"
#include "resident/hookblock.h"
#include "text/text.h"

TRANSIENT_EXTERN(uint16_t, BlockCursor);
// Paragraphs the copy asked DOS to keep: a later run takes a block for a
// copy only if it has exactly this size.
RESIDENT_EXTERN(uint16_t, KeptSize);

// Gives back the program's copy of the environment, stores the signature,
// copies the `length` kept bytes at `kept` (the name index) just past the
// private stack, gives their block back if it is not the program's own,
// opens the entry gate and asks DOS to keep the PSP up to their end.
// Should DOS refuse, the vector is put back, the signature spoilt and the
// run ends with exit code 255.
[[noreturn]] void GoResident(const TextDescriptor& text, FarAddress kept, uint16_t length);

// The data segment of the first resident copy whose stored signature
// matches text and whose memory is still its own; 0 for none.
uint16_t FindResidentCopy(TextDescriptor& text);

// `copy` refers to a word holding the copy's data segment, 0 for the caller
// itself. Results are truth words: -1 success, 0 failure.
int16_t UnhookResident(HookBlock& hook, uint16_t& copy);
int16_t ReleaseResident(uint16_t& copy);

uint16_t FirstBlock();
bool NextBlock();   // false at the last block; BlockCursor stays there
uint16_t GetCurrentProcess();
void SetCurrentProcess(uint16_t psp);
