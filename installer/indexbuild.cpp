// Builds the name index (redirector/nameindex.h) from the NameTable, in a
// memory block of its own: the store may be full of names, and the index is
// about as large. It is laid out for the place it will be copied to when the
// program goes resident, past the private stack.
#include "dos/dos.h"
#include "installer/installer.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"

TRANSIENT_VAR(uint16_t, IndexBlock);
TRANSIENT_VAR(uint16_t, IndexBase);
TRANSIENT_VAR(uint16_t, IndexLength);

// A directory search gives names of at most 13 bytes (DirFirst).
static_assert(Dos::DtaSize - Dos::DtaName == LongestName, "the longest name a search gives");

namespace {

using GroupArray = NameGroup[LongestName + 1];
using CursorArray = uint16_t[LongestName + 1];

}  // namespace

// By name length: the groups as they will be kept, and where each group's
// next name goes.
TRANSIENT_VAR(GroupArray, Groups);
TRANSIENT_VAR(CursorArray, NextName);
TRANSIENT_VAR(uint16_t, IndexPlace);

namespace {

uint16_t Log2(uint16_t n) {
    uint16_t k = 0;
    while (n >>= 1) ++k;
    return k;
}

// The index is written by the offsets it will have. Out of line: the
// installer's code is room the text store does not get.
uint16_t Built(uint16_t at) { return uint16_t(at - IndexPlace + IndexBase); }
__attribute__((noinline)) void Put8(uint16_t at, uint8_t value) { Machine::FarWrite8(IndexBlock, Built(at), value); }
__attribute__((noinline)) uint16_t Get8(uint16_t at) { return Machine::FarRead8(IndexBlock, Built(at)); }
__attribute__((noinline)) void Put16(uint16_t at, uint16_t value) { Machine::FarWrite16(IndexBlock, Built(at), value); }
__attribute__((noinline)) uint16_t Get16(uint16_t at) { return Machine::FarRead16(IndexBlock, Built(at)); }

bool Filtered(const NameGroup& g) { return g.Filter != 0; }

// Each group's names, filter and buckets in turn, after the group records;
// where the index ends (past 0FFF0h: it does not fit in the segment).
uint32_t Lay(uint16_t to, uint16_t groups) {
    uint32_t at = to + uint32_t(groups) * NG_SIZE;
    for (uint16_t l = 0; l <= LongestName; ++l) {
        NameGroup& g = Groups[l];
        if (g.Count == 0) continue;
        g.Length = uint8_t(l);
        g.Names = uint16_t(at);
        at += uint32_t(g.Count) * l;
        if (g.Count < IndexedFrom || l == 0) continue;  // the empty name: in any path
        // 16 to 32 filter bits a name, at most 2^16; half a bucket to one a name.
        const uint16_t k = Log2(g.Count);
        const uint16_t m = k + 5 < 16 ? uint16_t(k + 5) : uint16_t(16);
        at = (at + 3) & ~uint32_t(3);
        g.Filter = uint16_t(at);
        g.FilterShift = uint8_t(32 - m);
        at += (uint32_t(1) << m) / 8;
        g.Buckets = uint16_t(at);
        g.BucketShift = uint8_t(m - k);
        at += ((uint32_t(1) << k) + 2) * 2;  // and a word the build needs
        uint32_t power = 1;
        for (uint16_t i = 0; i < l; ++i) power *= WindowBase;
        g.Power = power;
    }
    return at;
}

// A name's filter bit, and its bucket.
__attribute__((noinline)) uint16_t FilterBit(const NameGroup& g, const TextDescriptor& name) {
    return uint16_t(WindowHash(TextBytes(name), name.Length) >> g.FilterShift);
}
uint16_t BucketWord(const NameGroup& g, uint16_t bit) {
    return uint16_t(g.Buckets + 2 * (bit >> g.BucketShift));
}

// The groups of names 1 to FileCount, laid out from `to`; the number of
// groups, and IndexLength (false: past the segment).
bool LayIndex(uint16_t to, uint16_t& groups) {
    for (uint16_t l = 0; l <= LongestName; ++l) Groups[l] = NameGroup{};
    for (uint16_t k = 1; k <= FileCount; ++k) {
        ++Groups[SlotOf(NameTable, k).Length].Count;
    }
    groups = 0;
    for (uint16_t l = 0; l <= LongestName; ++l) groups = uint16_t(groups + (Groups[l].Count != 0));
    const uint32_t end = Lay(to, groups);
    IndexLength = uint16_t(end - to);
    return end <= 0xFFF0;
}

}  // namespace

bool BuildNameIndex(uint16_t to) {
    uint16_t groups;
    if (!LayIndex(to, groups)) return false;
    IndexPlace = to;
    IndexBase = 0;
    // A block of one paragraph at the least, even for no names: the keep
    // step gives it back either way.
    IndexBlock = Dos::AllocateBlock(uint16_t(IndexLength / 16 + 1));
    if (IndexBlock == 0) {
        // DOS has no block to spare (the program loaded high into a small
        // one, say): the index goes into the store's free room, and names
        // are given up from the last on until it fits there.
        IndexBlock = Machine::DataSegment();
        for (;;) {
            CompactStore();
            if (IndexLength <= FreeBytes) break;
            if (FileCount == 0) return false;
            // Each name given up frees its text and its part of the index,
            // 7 bytes and more.
            uint16_t drop = uint16_t((IndexLength - FreeBytes) / 32 + 1);
            if (drop > FileCount) drop = FileCount;
            for (; drop != 0; --drop) ReleaseText(SlotOf(NameTable, FileCount--));
            LayIndex(to, groups);
        }
        IndexBase = uint16_t(StoreStart() + UsedBytes);
    }
    for (uint16_t i = 0; i < IndexLength; ++i) Machine::FarWrite8(IndexBlock, uint16_t(IndexBase + i), 0);

    // A filtered group's bucket words A[0..2^k], and one to spare: A[0] and
    // A[1] start at its names, each name adds its length into A[b + 2] for
    // its bucket b, and summed up A[b + 1] is where bucket b's names go.
    // Placing them moves it on to where the next bucket's start, so that
    // A[b] and A[b + 1] end up as the search reads them.
    for (uint16_t l = 0; l <= LongestName; ++l) {
        const NameGroup& g = Groups[l];
        NextName[l] = g.Names;
        if (!Filtered(g)) continue;
        Put16(g.Buckets, g.Names);
        Put16(uint16_t(g.Buckets + 2), g.Names);
    }
    for (uint16_t k = 1; k <= FileCount; ++k) {
        const TextDescriptor& name = SlotOf(NameTable, k);
        const NameGroup& g = Groups[name.Length];
        if (!Filtered(g)) continue;
        const uint16_t bit = FilterBit(g, name);
        const uint16_t word = uint16_t(BucketWord(g, bit) + 4);
        Put16(word, uint16_t(Get16(word) + name.Length));
        const uint16_t at = uint16_t(g.Filter + bit / 8);
        Put8(at, uint8_t(Get8(at) | 1 << (bit & 7)));
    }
    for (uint16_t l = 0; l <= LongestName; ++l) {
        const NameGroup& g = Groups[l];
        if (!Filtered(g)) continue;
        const uint16_t end = uint16_t(g.Buckets + 2 * (1u << (32 - g.FilterShift - g.BucketShift)));
        for (uint16_t w = uint16_t(g.Buckets + 4); w <= end; w = uint16_t(w + 2))
            Put16(w, uint16_t(Get16(w) + Get16(uint16_t(w - 2))));
    }
    for (uint16_t k = 1; k <= FileCount; ++k) {
        const TextDescriptor& name = SlotOf(NameTable, k);
        const NameGroup& g = Groups[name.Length];
        uint16_t* next = &NextName[name.Length];
        uint16_t at = *next;
        if (Filtered(g)) {
            const uint16_t word = uint16_t(BucketWord(g, FilterBit(g, name)) + 2);
            at = Get16(word);
            Put16(word, uint16_t(at + name.Length));
        }
        *next = uint16_t(at + name.Length);
        for (uint16_t i = 0; i < name.Length; ++i) Put8(uint16_t(at + i), TextBytes(name)[i]);
    }

    uint16_t record = to;
    for (uint16_t l = 0; l <= LongestName; ++l) {
        const NameGroup& g = Groups[l];
        if (g.Count == 0) continue;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g);
        for (uint16_t i = 0; i < NG_SIZE; ++i) Put8(uint16_t(record + i), bytes[i]);
        record = uint16_t(record + NG_SIZE);
    }
    KeptNames = IndexRecord{groups, to};
    return true;
}
