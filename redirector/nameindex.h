/* The index of the kept names: the form in which the resident copy holds
 * them. The installer's scan fills it from the NameTable; the redirection
 * reads it at every open.
 *
 * Why it looks the way it does. Every open of every program asks whether
 * any kept name occurs in the upper-cased path (at most 65 bytes), and there
 * may be some 3,000 names. Trying each name in turn costs about 80
 * instructions a name. Here the names are grouped by length, and the work
 * depends on the path's length and on how many lengths are kept, not on how
 * many names:
 *
 * - A hash of every prefix of the path is made once per open (5
 *   instructions a path byte): P[0] = 0, P[i+1] = (P[i] + byte i) x Base,
 *   modulo 2^32. The hash of the window of L bytes at i is then
 *   P[i+L] - P[i] x Base^L, the same number a name of those L bytes hashes
 *   to, whatever the window's place.
 * - For a group of L-byte names, each of the path's 66 - L windows costs
 *   10 instructions: its hash, then one bit of the group's filter, picked
 *   by the hash's top bits, which each name sets for its own hash. With 16
 *   to 32 filter bits a name, a window that holds no name finds its bit
 *   clear some 19 times in 20.
 * - Only where the bit is set are names compared: those of the bit's
 *   bucket (fewer top bits of the hash, one or two names a bucket), byte by
 *   byte. The bucket starts are the offsets of the group's names, which lie
 *   in bucket order.
 * - A length with few names (fewer than IndexedFrom) has no filter: its
 *   names are tried in turn against the path, as a plain search, which
 *   costs less than the windows for so few names and needs no filter bytes.
 *
 * So with N names of one length an open costs about 5 a path byte plus 10
 * a window, whatever N; each further length adds 10 a window. Windows are
 * tried from the path's end, where the file name is, so a hit on the final
 * name comes first. The names' bytes, 2 to 4 filter bytes and 1 to 2 bucket
 * bytes a name make the resident cost: at most L + 6 bytes a name.
 *
 * The hash is a polynomial one modulo 2^32: every byte, the last one too,
 * is multiplied by a power of the large odd Base, so names that differ in
 * one byte differ in the top bits the filter and buckets use.
 *
 * The field offsets below are shared with the search in assembly
 * (redirector/namesearch.S; its host twin is namesearch_host.cpp); change
 * both together. */
#ifndef ZOT_REDIRECTOR_NAMEINDEX_H
#define ZOT_REDIRECTOR_NAMEINDEX_H

#define NG_POWER 0          /* Base^Length, modulo 2^32 */
#define NG_NAMES 4          /* offset of Count x Length name bytes */
#define NG_COUNT 6
#define NG_FILTER 8         /* offset of the filter's bits; 0: plain search */
#define NG_BUCKETS 10       /* offset of the bucket starts, 2^k + 1 words */
#define NG_LENGTH 12
#define NG_FILTER_SHIFT 13  /* 32 - log2 of the filter's bits */
#define NG_BUCKET_SHIFT 14  /* from a filter bit's number to its bucket's */
#define NG_SIZE 16

#define WINDOW_BASE 0x9E3779B1

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>
#include "platform/segment.h"

// One length's names.
struct NameGroup {
    uint32_t Power;
    uint16_t Names;
    uint16_t Count;
    uint16_t Filter;
    uint16_t Buckets;
    uint8_t Length;
    uint8_t FilterShift;
    uint8_t BucketShift;
    uint8_t Unused;
};

static_assert(sizeof(NameGroup) == NG_SIZE, "NameGroup layout");
static_assert(offsetof(NameGroup, Names) == NG_NAMES, "NameGroup layout");
static_assert(offsetof(NameGroup, Filter) == NG_FILTER, "NameGroup layout");
static_assert(offsetof(NameGroup, Buckets) == NG_BUCKETS, "NameGroup layout");
static_assert(offsetof(NameGroup, Length) == NG_LENGTH, "NameGroup layout");
static_assert(offsetof(NameGroup, FilterShift) == NG_FILTER_SHIFT, "NameGroup layout");
static_assert(offsetof(NameGroup, BucketShift) == NG_BUCKET_SHIFT, "NameGroup layout");

// The groups, in ascending length, at offset Groups.
struct IndexRecord {
    uint16_t GroupCount;
    uint16_t Groups;
};

RESIDENT_EXTERN(IndexRecord, KeptNames);

constexpr uint32_t WindowBase = WINDOW_BASE;
// The longest name a directory search gives (8.3 and its dot, and a byte to
// spare).
constexpr uint16_t LongestName = 13;
// From this many names of one length on, the length has a filter and
// buckets; below it, its names are tried in turn.
constexpr uint16_t IndexedFrom = 21;

// The hash a window of these bytes has.
inline uint32_t WindowHash(const uint8_t* bytes, uint16_t length) {
    uint32_t h = 0;
    for (uint16_t i = 0; i < length; ++i) h = (h + bytes[i]) * WindowBase;
    return h;
}

// Whether any kept name occurs in the `length` bytes at `path`: the
// resident search (redirector/namesearch.S).
extern "C" bool HoldsKeptName(const uint8_t* path, uint16_t length);
#endif

#endif
