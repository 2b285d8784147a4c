// The residency signature: 16 bytes from the program title, stored with the
// first word inverted on the way to residency, followed by the copy's data
// segment. It starts a paragraph and lies at the same distance from the PSP
// in every copy, so a later run finds a copy by looking at one place per
// memory block.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

struct SignatureRecord {
    uint8_t Bytes[16];
    uint16_t DataSegment;
};
static_assert(sizeof(SignatureRecord) == 18, "signature layout");

RESIDENT_EXTERN(SignatureRecord, Signature);
