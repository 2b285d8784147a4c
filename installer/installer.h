// The installer's texts and steps, shared by the main routine and the scan.
#pragma once
#include "text/text.h"

TRANSIENT_EXTERN(TextDescriptor, ProgramTitle);
TRANSIENT_EXTERN(TextDescriptor, CommandText);
TRANSIENT_EXTERN(TextDescriptor, SearchPattern);
TRANSIENT_EXTERN(TextDescriptor, FoundName);

TextDescriptor& CommandTail();
void InstallationControl();

// The mission scan: returns with NameTable, FileCount and DriveCode built,
// or ends the run with the error and the help text.
void MissionScan();
const TextDescriptor& DirFirst(const TextDescriptor& pattern);
const TextDescriptor& DirNext();
