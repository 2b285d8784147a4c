// Builds the index of the kept names (redirector/nameindex.h) from the
// NameTable, in a memory block of its own: the store may be full of names,
// and the index is about as large. It is laid out for the place it will be
// copied to when the program goes resident, past the private stack.
#include "dos/dos.h"
#include "installer/installer.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"

TRANSIENT_VAR(uint16_t, IndexBlock);
TRANSIENT_VAR(uint16_t, IndexBase);
TRANSIENT_VAR(uint16_t, IndexLength);

namespace {

using CountArray = uint16_t[KG_GROUPS];
// Room the warning's count needs in the store after the index has taken
// its bytes there: a temporary of a sign and five digits.
constexpr uint16_t CountRoom = 2 + 6;
// The hash's multipliers the build tries for each group.
constexpr uint32_t Seeds[] = {0x9E3779B1, 0x85EBCA6B, 0xC2B2AE35, 0x27D4EB2F,
                              0x165667B1, 0xD3A2646D, 0xFD7046C5, 0xB55A4F09};

}  // namespace

TRANSIENT_VAR(CountArray, GroupNames);
TRANSIENT_VAR(KeptGroupArray, BuiltGroups);
TRANSIENT_VAR(uint16_t, IndexPlace);

namespace {

// The index is written by the offsets it will have. Out of line: the
// installer's code is room the text store does not get.
uint16_t Built(uint16_t at) { return uint16_t(at - IndexPlace + IndexBase); }
__attribute__((noinline)) void Put8(uint16_t at, uint8_t value) { Machine::FarWrite8(IndexBlock, Built(at), value); }
__attribute__((noinline)) void Put16(uint16_t at, uint16_t value) { Machine::FarWrite16(IndexBlock, Built(at), value); }
__attribute__((noinline)) uint16_t Get16(uint16_t at) { return Machine::FarRead16(IndexBlock, Built(at)); }

uint16_t BucketCount(const KeptGroup& g) { return uint16_t(1u << (32 - g.Shift)); }

// The names of group `group` are slots whose names have its width.
bool InGroup(const TextDescriptor& name, uint16_t group) { return GroupOf(name.Length) == group; }

// A kept name's bucket by `seed`: NameHash of the name zero-padded to its
// width, taken from its own bytes (the last dword's missing bytes as 0),
// never read past them.
__attribute__((noinline)) uint16_t BucketOf(const TextDescriptor& name, uint32_t seed, uint8_t shift) {
    const uint8_t* bytes = TextBytes(name);
    uint32_t h = 0;
    for (uint16_t i = 0; i < name.Length; i = uint16_t(i + 4)) {
        uint32_t dword;
        if (name.Length - i >= 4) {
            dword = NameDword(bytes + i);
        } else {
            dword = 0;
            for (uint16_t j = name.Length; j != i;) dword = dword << 8 | bytes[--j];
        }
        h = NameHashStep(h, dword, seed);
    }
    return uint16_t(h >> shift);
}

// A group of `names`: 2^k buckets, at least two and at most two names a
// bucket on average.
uint16_t BucketBits(uint16_t names) {
    uint16_t k = 1;
    while ((uint32_t(2) << k) < names) ++k;
    return k;
}

// The bytes of group g's bucket words and names.
uint32_t GroupBytes(uint16_t g, uint16_t names) {
    return 2 * ((uint32_t(1) << BucketBits(names)) + 1) + uint32_t(names) * WidthOf(g);
}

// Each group's bucket words and names in turn from `to`; where the index
// ends (past 0FFF0h: it does not fit in the segment).
uint32_t LayIndex(uint16_t to) {
    for (uint16_t g = 0; g < KG_GROUPS; ++g) GroupNames[g] = 0;
    for (uint16_t k = 1; k <= FileCount; ++k) ++GroupNames[GroupOf(SlotOf(NameTable, k).Length)];
    uint32_t at = to;
    for (uint16_t g = 0; g < KG_GROUPS; ++g) {
        BuiltGroups[g] = KeptGroup{Seeds[0], uint16_t(at), uint8_t(32 - BucketBits(GroupNames[g])), uint8_t(g + 1)};
        at += GroupBytes(g, GroupNames[g]);
    }
    IndexLength = uint16_t(at - to);
    return at;
}

// How many names, from the first, can be kept when the index must go into
// the store's free room: the most whose index, with the bytes the names
// after them give back and room for the warning's count, fits there; -1
// when not even an index of no names does. The index only grows and the
// room only shrinks as names are added, so the first name that does not fit
// ends the count.
int32_t NamesThatFit() {
    CompactStore();
    uint32_t room = FreeBytes;
    for (uint16_t k = 1; k <= FileCount; ++k) room += SlotOf(NameTable, k).Length + 2;
    for (uint16_t g = 0; g < KG_GROUPS; ++g) GroupNames[g] = 0;
    uint16_t fit = 0;
    for (;;) {
        uint32_t index = 0;
        for (uint16_t g = 0; g < KG_GROUPS; ++g) index += GroupBytes(g, GroupNames[g]);
        if (index + CountRoom > room) return int32_t(fit) - 1;
        if (fit == FileCount) return fit;
        // Name fit + 1 joins: its bytes stay in the store, its part of the
        // index is counted at the next round.
        const TextDescriptor& name = SlotOf(NameTable, ++fit);
        room -= name.Length + 2;
        ++GroupNames[GroupOf(name.Length)];
    }
}

// Bucket b's count in word b + 1, all others 0; the fullest bucket's count.
uint16_t CountBuckets(const KeptGroup& group, uint16_t g) {
    const uint16_t buckets = BucketCount(group);
    for (uint16_t b = 0; b <= buckets; ++b) Put16(uint16_t(group.Buckets + 2 * b), 0);
    uint16_t fullest = 0;
    for (uint16_t k = 1; k <= FileCount; ++k) {
        const TextDescriptor& name = SlotOf(NameTable, k);
        if (!InGroup(name, g)) continue;
        const uint16_t word = uint16_t(group.Buckets + 2 * (BucketOf(name, group.Seed, group.Shift) + 1));
        const uint16_t count = uint16_t(Get16(word) + 1);
        Put16(word, count);
        if (count > fullest) fullest = count;
    }
    return fullest;
}

// The group's seed: the first whose fullest bucket holds at most
// FewEnough names, else of those tried the one whose fullest bucket holds
// the fewest (the first of equals), so that no kept name waits behind many
// others. A try hashes every kept name: of thousands of names, fewer seeds
// are tried (SeedBudget names hashed, one seed at least). The bucket words
// are left counted for the seed chosen.
constexpr uint16_t FewEnough = 4;
constexpr uint16_t SeedBudget = 8192;
void ChooseSeed(KeptGroup& group, uint16_t g) {
    uint32_t best = Seeds[0];
    uint16_t fewest = 0xFFFF;
    uint16_t tries = FileCount <= SeedBudget / 8 ? 8 : uint16_t(SeedBudget / FileCount);
    if (tries == 0) tries = 1;
    for (uint32_t seed : Seeds) {
        if (tries-- == 0) break;
        group.Seed = seed;
        const uint16_t fullest = CountBuckets(group, g);
        if (fullest < fewest) {
            fewest = fullest;
            best = seed;
        }
        if (fewest <= FewEnough) break;
    }
    if (group.Seed != best) {
        group.Seed = best;
        CountBuckets(group, g);
    }
}

// The names in bucket order, each zero-padded to the group's width, and the
// bucket words, as ChooseSeed left them counted, made the starts of their
// buckets.
void FillGroup(const KeptGroup& group, uint16_t g) {
    const uint16_t buckets = BucketCount(group);
    const uint16_t width = WidthOf(g);
    // Word b + 1 holds bucket b's count: summed up, word b is where bucket
    // b's names start.
    uint16_t at = uint16_t(group.Buckets + 2 * (buckets + 1));
    for (uint16_t b = 0; b <= buckets; ++b) {
        const uint16_t word = uint16_t(group.Buckets + 2 * b);
        at = uint16_t(at + Get16(word) * width);
        Put16(word, at);
    }
    // Placing a name moves its bucket's word on, so that afterwards word b
    // holds where bucket b + 1 starts; shifted up by one, they are starts
    // again.
    for (uint16_t k = 1; k <= FileCount; ++k) {
        const TextDescriptor& name = SlotOf(NameTable, k);
        if (!InGroup(name, g)) continue;
        const uint16_t word = uint16_t(group.Buckets + 2 * BucketOf(name, group.Seed, group.Shift));
        const uint16_t to = Get16(word);
        Put16(word, uint16_t(to + width));
        for (uint16_t i = 0; i < width; ++i) Put8(uint16_t(to + i), i < name.Length ? TextBytes(name)[i] : 0);
    }
    for (uint16_t b = buckets; b != 0; --b)
        Put16(uint16_t(group.Buckets + 2 * b), Get16(uint16_t(group.Buckets + 2 * (b - 1))));
    Put16(group.Buckets, uint16_t(group.Buckets + 2 * (buckets + 1)));
}

void UpperCaseNames() {
    for (uint16_t k = 1; k <= FileCount; ++k) {
        const TextDescriptor& name = SlotOf(NameTable, k);
        uint8_t* bytes = TextBytes(name);
        for (uint16_t i = 0; i < name.Length; ++i) bytes[i] = UpperCaseByte(bytes[i]);
    }
}

}  // namespace

bool BuildNameIndex(uint16_t to) {
    UpperCaseNames();
    if (LayIndex(to) > 0xFFF0) return false;
    IndexPlace = to;
    IndexBase = 0;
    IndexBlock = Dos::AllocateBlock(uint16_t(IndexLength / 16 + 1));
    if (IndexBlock == 0) {
        // DOS has no block to spare (the program loaded high into a small
        // one, say): the index takes its bytes out of the store's free room
        // for good, where no later text can land on them, and the names
        // after the most that fit there are given up.
        const int32_t fit = NamesThatFit();
        if (fit < 0) return false;
        while (FileCount > fit) ReleaseText(SlotOf(NameTable, FileCount--));
        CompactStore();
        LayIndex(to);
        IndexBlock = Machine::DataSegment();
        IndexBase = ReserveBlock(IndexLength);
    }
    for (uint16_t g = 0; g < KG_GROUPS; ++g) {
        ChooseSeed(BuiltGroups[g], g);
        FillGroup(BuiltGroups[g], g);
    }
    for (uint16_t g = 0; g < KG_GROUPS; ++g) KeptGroups[g] = BuiltGroups[g];
    return true;
}
