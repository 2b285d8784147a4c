// The installer's texts and steps, shared by the main routine and the scan.
#pragma once
#include "text/text.h"

RESIDENT_EXTERN(TextDescriptor, ProgramTitle);
RESIDENT_EXTERN(TextDescriptor, CommandText);
RESIDENT_EXTERN(TextDescriptor, SearchPattern);
RESIDENT_EXTERN(TextDescriptor, FoundName);

TextDescriptor& CommandTail();
void InstallationControl();

// The mission scan: returns with NameTable, FileCount and DriveCode built,
// or ends the run with the error and the help text.
void MissionScan();
const TextDescriptor& DirFirst(const TextDescriptor& pattern);
const TextDescriptor& DirNext();
