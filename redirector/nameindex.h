/* The served form and the index of the kept names: what the resident copy
 * holds to decide an open. The scan records the directory and the drives
 * served and fills the index from its NameTable; the redirection reads them
 * at every open.
 *
 * The rule. An open is sent to the install drive only when its path,
 * upper-cased (a to z) and with '/' read as '\', is the letter of a drive
 * served, ':', '\', the directory the scan listed (MISSION, or CLASSIC after
 * the fall-back), '\', a kept name, and then the path's 0 byte: the one file
 * the scan found, asked for on the game's CD.
 *
 * The drives served (ServedDrives, bit 0 for A:) are taken once, at
 * installation: the CD-ROM drives the CD-ROM extensions name (INT 2Fh,
 * 1500h and 150Bh; DOS 3.0 and later); when none answer, every drive but A:
 * and B:, the floppies. The install drive is never served: its own
 * \MISSION file is already there. An open of that directory on a floppy or
 * another disk is a copy or an edit of the player's, never the game's: sent
 * to the install drive, a copy onto it would empty the player's file.
 *
 * So a path holds at most 11 + 12 bytes that matter, and the test is made
 * in this order, stopping at the first byte that rules the form out
 * (redirector/servedpath.S):
 *
 * - The drive letter, one bit test of ServedDrives, then ":\MISSION\"
 *   (ServedForm) by REPE CMPSB against the caller's bytes; a byte that
 *   differs is looked at again, as a '/' for a '\' or a letter in the other
 *   case. A letter in the other case goes on in ServedForm's copy in that
 *   case (":\mission\"), so that a path in lower case costs one switch, not
 *   one a letter. A path that is not in the served directory of a drive
 *   served costs a few instructions whatever its length.
 * - The last part: REPNE SCASB finds its 0 byte within 13 bytes (1 to 12
 *   bytes before it, or it is no kept name), REP MOVSB copies it into
 *   CapturedName, padded with zeros to 12 bytes.
 * - The lookup: one hash table a width. The names are grouped by their
 *   length rounded up to 4, 8 or 12 bytes, each stored upper-cased and
 *   zero-padded to that width, so that a compare is one REPE CMPSL of 1 to
 *   3 dwords and the padding compares the length too. The last part is
 *   upper-cased a dword at a time (no branch a byte) while it is hashed:
 *       h = F(...F(F(d0) + d1) ... + d2)   modulo 2^32,
 *       F(x) = the low half of x S plus its high half,
 *   d0 to d2 the width's dwords, S the group's odd Seed, x S the 64-bit
 *   product (one MUL, then its halves added); h's top bits pick one of 2^k
 *   buckets (k >= 1, at most 2 names a bucket on average). So a path in
 *   lower case costs what one in upper case does. The high half brings a
 *   dword's top byte down to the low bits, which the next product spreads
 *   over all of h: the low half alone keeps each dword's top byte in h's
 *   top byte, so that names differing only in their 4th, 8th and 12th
 *   characters would share at most 256 hashes, whatever S. A rotation of h
 *   or of the dword, instead, would add that byte to another byte of the
 *   next dword: names differing in that pair of characters would share at
 *   most 256 hashes as well.
 *
 * So an open costs about the same with 4 or 3,000 names: the prefix, the
 * last part's bytes about twice over in string instructions, an
 * upper-casing and a hash of its dwords, and the names of one bucket. The
 * build tries seeds until one leaves no bucket with more than four names,
 * else keeps the best one tried: at most eight, and as many as hash 8,192
 * names over thousands (two for 3,000, whose fullest bucket then holds 5
 * to 7 names as a rule). That holds for names that differ in any of their
 * bytes, as names in a directory do; a set chosen against this hash and
 * its seeds can still fill one bucket, and a miss in it costs about 9
 * instructions a name there. A name costs its width and, for its bucket, one to two
 * bytes of bucket words: 13 bytes a name of 12 characters, a little more
 * below 20 names.
 *
 * A group's bucket words are 2^k + 1 offsets: bucket b's names lie from
 * word b to word b + 1. The bucket words and names of the three groups lie
 * in the kept block past the private stack; the group records are resident
 * data of their own (KeptGroups).
 *
 * The field offsets below are shared with the assembly search (its host
 * twin is redirector/servedpath_host.cpp); change them together. */
#ifndef ZOT_REDIRECTOR_NAMEINDEX_H
#define ZOT_REDIRECTOR_NAMEINDEX_H

#define KG_SEED 0           /* the hash's odd multiplier */
#define KG_BUCKETS 4        /* offset of the 2^k + 1 bucket words */
#define KG_SHIFT 6          /* 32 - k */
#define KG_DWORDS 7         /* the width in dwords: 1, 2 or 3 */
#define KG_SIZE 8
#define KG_GROUPS 3         /* widths 4, 8 and 12: group (length - 1) / 4 */

#define SERVED_FORM_LENGTH 10   /* ":\MISSION\" */
#define LONGEST_SERVED_NAME 12
#define DRIVE_LETTERS 26

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>
#include "platform/segment.h"

// One width's names.
struct KeptGroup {
    uint32_t Seed;
    uint16_t Buckets;
    uint8_t Shift;
    uint8_t Dwords;
};

static_assert(sizeof(KeptGroup) == KG_SIZE, "KeptGroup layout");
static_assert(offsetof(KeptGroup, Buckets) == KG_BUCKETS, "KeptGroup layout");
static_assert(offsetof(KeptGroup, Shift) == KG_SHIFT, "KeptGroup layout");
static_assert(offsetof(KeptGroup, Dwords) == KG_DWORDS, "KeptGroup layout");

using KeptGroupArray = KeptGroup[KG_GROUPS];
// The form, then the same in lower case.
using ServedFormArea = uint8_t[2 * SERVED_FORM_LENGTH];
using CapturedNameArea = uint8_t[LONGEST_SERVED_NAME];

RESIDENT_EXTERN(KeptGroupArray, KeptGroups);
// What follows the drive letter in a served path: ":\MISSION\" or
// ":\CLASSIC\", as the scan listed it, then ":\mission\" or ":\classic\".
RESIDENT_EXTERN(ServedFormArea, ServedForm);
// The drives served, bit 0 for A: (installer/drives.cpp).
RESIDENT_EXTERN(uint32_t, ServedDrives);
// The last part of the latest open in the served directory of a drive
// served, upper-cased a to z, zero-padded.
RESIDENT_EXTERN(CapturedNameArea, CapturedName);

constexpr uint16_t ServedFormLength = SERVED_FORM_LENGTH;
constexpr uint16_t LongestServedName = LONGEST_SERVED_NAME;
constexpr uint16_t DriveLetters = DRIVE_LETTERS;

// A name of `length` bytes (1 to 12): its group, and the width it is
// stored with.
constexpr uint16_t GroupOf(uint16_t length) { return uint16_t((length - 1u) / 4u); }
constexpr uint16_t WidthOf(uint16_t group) { return uint16_t(4 * (group + 1)); }

// The dword of a name's four bytes at `p`, as the search loads it.
inline uint32_t NameDword(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One step of the hash: the next dword added, times the seed, and the
// product's two halves added.
inline uint32_t NameHashStep(uint32_t h, uint32_t dword, uint32_t seed) {
    const uint64_t product = uint64_t(h + dword) * seed;
    return uint32_t(product) + uint32_t(product >> 32);
}

// The hash of an upper-cased name zero-padded to its group's `width`, with
// the group's seed.
inline uint32_t NameHash(const uint8_t* padded, uint16_t width, uint32_t seed) {
    uint32_t h = 0;
    for (uint16_t i = 0; i < width; i += 4) h = NameHashStep(h, NameDword(padded + i), seed);
    return h;
}

// Whether the path at PeekSegment:offset has the served form on one of
// `drives` (bit 0 for A:) and names a kept name: the resident search
// (redirector/servedpath.S). Reads the path no further than its 0 byte.
extern "C" bool IsServedPath(uint16_t offset, uint32_t drives);
#endif

#endif
