// The MS-DOS services ZOT uses (through INT 21h, and the CD-ROM extensions
// through the multiplex interrupt, INT 2Fh) and the DOS records it reads.
// Offsets passed in are offsets in the program's own segment (DS).
#pragma once
#include <stdint.h>
#include "platform/machine.h"

namespace Dos {

// PSP: the segment of the program's copy of the environment, the command
// tail's length and bytes.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;
constexpr uint16_t PspTailBytes = 0x81;

// Memory control block, the paragraph before each memory block.
constexpr uint16_t McbType = 0;   // 'M' another block follows, 'Z' the last
constexpr uint16_t McbOwner = 1;  // owner's PSP segment, 0 when free
constexpr uint16_t McbSize = 3;   // block size in paragraphs
constexpr uint8_t McbLast = 0x5A;

// Disk transfer area after find first / find next.
constexpr uint16_t DtaSize = 43;
constexpr uint16_t DtaName = 0x1E;  // found name, zero-terminated

// Find attribute mask: read-only, hidden, system and archive files.
constexpr uint16_t FindFiles = 0x27;

uint16_t GetVersion();                                  // 30h: AL major, AH minor
FarAddress GetInDosAddress();                           // 34h: ES:BX
bool ResizeBlock(uint16_t segment, uint16_t paragraphs);  // 4Ah, true when granted
void SetDta(uint16_t offset);                           // 1Ah
bool FindFirst(uint16_t patternOffset, uint16_t attributes);  // 4Eh, true on a match
bool FindNext();                                        // 4Fh, true on a match
void Write(uint16_t handle, uint16_t offset, uint16_t length);  // 40h, result ignored
FarAddress GetVector(uint8_t number);                   // 35h
void SetVector(uint8_t number, FarAddress handler);     // 25h
void KeepProcess(uint8_t exitCode, uint16_t paragraphs);  // 31h, returns only on failure
[[noreturn]] void Exit(uint8_t exitCode);               // 4Ch
FarAddress GetListOfLists();                            // 52h
uint16_t AllocateBlock(uint16_t paragraphs);            // 48h, the block's segment, 0 when refused
bool FreeBlock(uint16_t segment);                       // 49h, true on success
void SetCurrentProcess(uint16_t psp);                   // 50h
uint16_t GetCurrentProcess();                           // 51h
uint8_t GetUmbLink();                                   // 5802h: 1 linked, FFh unsupported
void SetUmbLink(uint8_t linked);                        // 5803h

// The CD-ROM extensions, on INT 2Fh. Asked with BX cleared, so that a bare
// IRET (nothing there) answers 0 drives and no signature.
constexpr uint8_t MultiplexInterrupt = 0x2F;
constexpr uint16_t CdromSignature = 0xADAD;
uint16_t CdromDrives(uint16_t& first);  // 1500h: BX the count, CX the first (0 = A:)
bool IsCdromDrive(uint16_t drive);      // 150Bh: AX nonzero and BX ADADh

}  // namespace Dos
