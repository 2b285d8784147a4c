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
// The built index: at IndexBlock:IndexBase (a block of its own, or the
// store's free room), IndexLength bytes.
TRANSIENT_EXTERN(uint16_t, IndexBlock);
TRANSIENT_EXTERN(uint16_t, IndexBase);
TRANSIENT_EXTERN(uint16_t, IndexLength);

// The mission scan: returns with NameTable, FileCount, DriveCode and the
// name index built, or ends the run with the error and the help text, or
// with the memory message.
void MissionScan();
// Builds the index of the kept names (upper-casing them in the NameTable),
// laid out for offset `to`, and records its groups in KeptGroups. In a block
// DOS gives for it, else in the store's free room, taken for good, keeping
// the most names from the first that fit there (FileCount drops, to 0 even);
// false when not even an index of no names fits.
bool BuildNameIndex(uint16_t to);
// The bit of the drive letter `driveCode` names (bit 0 A:), 0 when it
// names none.
uint32_t DriveBit(int16_t driveCode);
// The CD-ROM drives the CD-ROM extensions name (bit 0 A:): those 150Bh
// confirms, else those of a valid 1500h answer; 0 when neither names one.
uint32_t FindCdromDrives();
// The drives served (bit 0 A:): the CD-ROM drives `cdroms`, or when none is
// known every drive but A: and B:; never the install drive `driveCode` names.
uint32_t ServedDrivesOf(uint32_t cdroms, int16_t driveCode);
// Both in one: the served drives of the extensions' answer.
uint32_t FindServedDrives(int16_t driveCode);
const TextDescriptor& DirFirst(const TextDescriptor& pattern);
const TextDescriptor& DirNext();
