// Facts about the process and DOS, recorded once at start-up, and the two
// ordinary ends of a transient run.
#pragma once
#include <stdint.h>
#include "platform/machine.h"

RESIDENT_EXTERN(uint16_t, PspSegment);          // the program's own PSP
RESIDENT_EXTERN(uint16_t, DosVersion);          // AL major, AH minor of 30h
RESIDENT_EXTERN(FarAddress, CriticalErrorFlag);  // offset 0: not found
RESIDENT_EXTERN(uint16_t, PrivateStackTop);     // where captured requests start
TRANSIENT_EXTERN(uint8_t, ExitCode);

ALWAYS_INLINE uint8_t DosMajor() { return uint8_t(DosVersion); }

void RecordDosFacts();
uint16_t FindCriticalErrorFlag(uint16_t dosSegment);

[[noreturn]] void ExitProgram();
[[noreturn]] void ShowHelpAndExit();

// The layout's figures, in paragraphs from the PSP.
uint16_t KeptParagraphs();      // resident extent, PSP to end of private stack
uint16_t ImageParagraphs();     // everything the installer run needs
uint16_t SignatureDistance();   // D: SignatureArea segment - PSP segment

extern "C" [[noreturn]] void StartUpMain();
void MainRoutine();
