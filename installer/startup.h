// Start-up: the DOS facts recorded once, and the two ordinary ends of a
// transient run.
#pragma once
#include <stdint.h>
#include "dos/facts.h"

TRANSIENT_EXTERN(uint8_t, ExitCode);

void RecordDosFacts();
uint16_t FindCriticalErrorFlag(uint16_t dosSegment);

[[noreturn]] void ExitProgram();
[[noreturn]] void ShowHelpAndExit();

// The text store's size in a program block of `blockBytes` (from the PSP):
// all of it past the image, up to StoreLimit.
constexpr uint32_t StoreLimit = 0xFFF0;
uint16_t StoreRoom(uint32_t blockBytes);

extern "C" [[noreturn]] void StartUpMain();
void MainRoutine();
