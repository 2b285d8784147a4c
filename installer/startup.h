// Start-up: the DOS facts recorded once, and the two ordinary ends of a
// transient run.
#pragma once
#include <stdint.h>
#include "dos/facts.h"
#include "dos/exitcodes.h"

TRANSIENT_EXTERN(uint8_t, ExitCode);

void RecordDosFacts();
uint16_t FindCriticalErrorFlag(uint16_t dosSegment);

[[noreturn]] void ExitProgram();
// ExitProgram with `code` as the exit code.
[[noreturn]] void ExitWith(uint8_t code);
[[noreturn]] void ShowHelpAndExit();


extern "C" [[noreturn]] void StartUpMain();
void MainRoutine();
