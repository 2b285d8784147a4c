// The installer's texts and steps, shared by the main routine and the scan.
#pragma once
#include "text/text.h"

TRANSIENT_EXTERN(TextDescriptor, ProgramTitle);
TRANSIENT_EXTERN(TextDescriptor, CommandText);
TRANSIENT_EXTERN(TextDescriptor, SearchPattern);
TRANSIENT_EXTERN(TextDescriptor, FoundName);

TextDescriptor& CommandTail();
void InstallationControl();

// The names found, slots 1 to FileCount: the scan's result, from which the
// resident index is built.
TRANSIENT_EXTERN(TableRecord, NameTable);
// The built index: its block's segment and its length in bytes.
TRANSIENT_EXTERN(uint16_t, IndexBlock);
TRANSIENT_EXTERN(uint16_t, IndexLength);

// The mission scan: returns with NameTable, FileCount and DriveCode built,
// or ends the run with the error and the help text.
void MissionScan();
// Builds the index of the kept names in a block of its own (IndexBlock),
// laid out for offset `to`, and records it in KeptNames; false when DOS has
// no block for it.
bool BuildNameIndex(uint16_t to);
const TextDescriptor& DirFirst(const TextDescriptor& pattern);
const TextDescriptor& DirNext();
