// The name index against the plain search it stands in for: for random sets
// of names (1 to 3,000, of 1 to 12 bytes, with shared stems and extensions,
// names inside other names, lower case and bytes above 127 now and then) and
// random paths of up to 65 bytes (a kept name at any place, a kept name one
// byte off, pieces of names, noise), the index must find a kept name exactly
// when one of the names occurs in the path.
//
// ZOT_INDEX_SEEDS and ZOT_INDEX_PATHS change the run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <random>
#include <string>
#include <vector>
#include "../host/support.h"
#include "installer/installer.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"

namespace {

constexpr uint16_t MostNames = 3000;
using PathArea = uint8_t[CaptureLimit];
TRANSIENT_VAR(PathArea, Path);
// Where the names and then their index lie: above the core's own objects,
// up to the segment's end (3,000 names of 12 bytes with their slots take
// 48 KiB, more than the host's store).
constexpr uint16_t Region = 0x2000;

uint32_t Setting(const char* name, uint32_t otherwise) {
    const char* value = getenv(name);
    return value && *value ? uint32_t(strtoul(value, nullptr, 10)) : otherwise;
}

// The names as the scan leaves them in the NameTable (slots and bytes laid
// straight into the segment, without the store's OwnerWords), and the index
// built over them and copied over them, where the search reads it.
::testing::AssertionResult Keep(const std::vector<std::string>& names) {
    Host::ResetMemory();
    NameTable = TableRecord{uint16_t(names.size()), Region};
    uint32_t at = Region + 4 * (uint32_t(names.size()) + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        if (at + names[i].size() > 0xFFF0) return ::testing::AssertionFailure() << "too many name bytes";
        SlotOf(NameTable, uint16_t(i + 1)) = TextDescriptor{uint16_t(names[i].size()), uint16_t(at)};
        memcpy(SegPointer(uint16_t(at)), names[i].data(), names[i].size());
        at += names[i].size();
    }
    FileCount = uint16_t(names.size());
    return zt::BuildIndexAt(Region);
}

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~!";

std::string RandomName(std::mt19937& rng, const std::vector<std::string>& made, uint16_t longest) {
    static const char* const kStems[] = {"MS", "MSN", "MISSION", "LEVEL", "QX", "AB", "ZOT"};
    static const char* const kExts[] = {".QMF", ".BRF", "", ".Q", ".TXT"};
    std::string n;
    switch (rng() % 6) {
        case 0:
            if (!made.empty()) {  // a piece of another name
                const std::string& other = made[rng() % made.size()];
                if (other.size() < 3) break;
                const size_t from = rng() % (other.size() - 2);
                n = other.substr(from, 3 + rng() % (other.size() - from - 2));
                break;
            }
            [[fallthrough]];
        case 1: case 2: {
            n = kStems[rng() % 7];
            const size_t digits = rng() % 6;
            for (size_t i = 0; i < digits; ++i) n += char('0' + rng() % 10);
            n += kExts[rng() % 5];
            break;
        }
        default: {
            // Few names of one or two bytes: they would lie in most paths.
            const size_t length = rng() % 8 == 0 || longest < 3 ? 1 + rng() % longest : 3 + rng() % (longest - 2);
            for (size_t i = 0; i < length; ++i) n += kLetters[rng() % (sizeof kLetters - 1)];
        }
    }
    if (n.empty()) n = kLetters[rng() % (sizeof kLetters - 1)];
    if (n.size() > longest) n.resize(longest);
    if (rng() % 25 == 0) n[rng() % n.size()] = char('a' + rng() % 26);  // matches no upper-cased path
    if (rng() % 25 == 0) n[rng() % n.size()] = char(0x80 + rng() % 0x80);
    return n;
}

// Noise the names hardly use (lower case is in a name 1 time in 25).
const char kNoise[] = "abcdefghijklmnopqrstuvwxyz#$%&{}";

std::string RandomPath(std::mt19937& rng, const std::vector<std::string>& names) {
    static const char* const kPieces[] = {"E:\\", "\\", "MISSION", "CLASSIC", ".QMF", "MSN", "M0", "\\DATA\\"};
    const size_t length = rng() % (CaptureLimit + 1);
    std::string p;
    while (p.size() < length) {
        switch (rng() % 16) {
            case 0:
                p += names[rng() % names.size()];
                break;
            case 2: {  // a kept name one byte off
                std::string n = names[rng() % names.size()];
                n[rng() % n.size()] = char(n[rng() % n.size()] + 1);
                p += n;
                break;
            }
            case 3: case 4:
                p += kPieces[rng() % 8];
                break;
            case 5:
                p += char(0x80 + rng() % 0x80);
                break;
            case 6:
                p += kLetters[rng() % (sizeof kLetters - 1)];
                break;
            default:
                p += kNoise[rng() % (sizeof kNoise - 1)];
        }
    }
    p.resize(length);
    // Now and then a kept name placed whole at a random place.
    if (length > 0 && rng() % 4 == 0) {
        const std::string& n = names[rng() % names.size()];
        if (n.size() <= length) p.replace(rng() % (length - n.size() + 1), n.size(), n);
    }
    return p;
}

TEST(NameIndex, FindsAKeptNameExactlyWhenThePlainSearchDoes) {
    ASSERT_LT(Host::SegmentAllocate(1, 1, Host::Zone::Transient), Region) << "the core's objects reach the region";
    const uint32_t seeds = Setting("ZOT_INDEX_SEEDS", 300);
    const uint32_t paths = Setting("ZOT_INDEX_PATHS", 1000);
    uint64_t cases = 0, hits = 0, filtered = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        // Mostly small sets, some of them thousands.
        const uint16_t count = uint16_t(seed % 5 == 0 ? 1000 + rng() % (MostNames - 999) : 1 + rng() % 200);
        const uint16_t longest = uint16_t(seed % 7 == 0 ? 12 : 1 + rng() % 12);
        std::vector<std::string> names;
        while (names.size() < count) names.push_back(RandomName(rng, names, longest));
        ASSERT_TRUE(Keep(names)) << "seed " << seed;
        const NameGroup* g = reinterpret_cast<const NameGroup*>(SegPointer(KeptNames.Groups));
        for (uint16_t k = 0; k < KeptNames.GroupCount; ++k) filtered += g[k].Filter != 0;

        for (uint32_t n = 0; n < paths; ++n, ++cases) {
            const std::string path = RandomPath(rng, names);
            bool want = false;
            for (const std::string& name : names) want = want || path.find(name) != std::string::npos;
            memcpy(Path, path.data(), path.size());
            ASSERT_EQ(HoldsKeptName(Path, uint16_t(path.size())), want)
                << "seed " << seed << ", path " << n << " \"" << path << "\", " << names.size() << " names";
            hits += want;
        }
    }
    printf("name index: %llu paths, %llu holding a kept name; %llu filtered groups\n",
           (unsigned long long)cases, (unsigned long long)hits, (unsigned long long)filtered);
    EXPECT_GT(hits, cases / 10);
    EXPECT_GT(cases - hits, cases / 10);
    EXPECT_GT(filtered, seeds);
}

}  // namespace
