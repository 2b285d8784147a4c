// The open redirection reads the caller's path in place into its fixed
// block. Here it runs against the byte-by-byte capture it replaced: each path
// byte a one-character text joined onto the path so far through the store,
// the whole upper-cased, then every kept name looked for with FindText. For
// random name tables and random paths both must capture the same text and
// decide the same: hit or not, the byte written, the tone.
//
// ZOT_EQUIVALENCE_SEEDS and ZOT_EQUIVALENCE_PATHS change the run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>
#include "../host/support.h"
#include "redirector/redirect.h"
#include "text/memaccess.h"

namespace {

using zt::Linear;
using zt::Str;

constexpr uint16_t CallerSegment = 0x3000;
TRANSIENT_VAR(TextDescriptor, LiteralPath);

uint32_t Setting(const char* name, uint32_t otherwise) {
    const char* value = getenv(name);
    return value && *value ? uint32_t(strtoul(value, nullptr, 10)) : otherwise;
}

// The capture as the store would make it, byte by byte; the decision by a
// plain search of every name in slots 1 to FileCount (the empty name lies in
// any non-empty path).
struct Decision {
    std::string captured;
    bool hit = false, written = false;
};
Decision Literally(uint16_t offset, const std::vector<std::string>& names) {
    Decision d;
    AssignText(LiteralPath, EmptyText());
    for (uint16_t i = 0; i < CaptureLimit; ++i) {
        const uint16_t b = PeekByte(uint16_t(offset + i));
        if (b == 0) break;
        AssignText(LiteralPath, ConcatText(LiteralPath, CharText(int16_t(b))));
    }
    AssignText(LiteralPath, UpperCase(LiteralPath));
    d.captured = Str(LiteralPath);
    for (uint16_t k = 1; k <= FileCount && !d.hit; ++k) {
        const std::string& name = names[k - 1];
        d.hit = !d.captured.empty() && d.captured.find(name) != std::string::npos;
    }
    d.written = d.hit && PeekByte(uint16_t(offset + 1)) == ':';
    AssignText(LiteralPath, EmptyText());
    return d;
}

// Names: mission-like 8.3 names, pieces of one another, pieces of directory
// names, the empty name, now and then lower-case or high bytes.
std::string RandomName(std::mt19937& rng, const std::vector<std::string>& made, bool mayBeEmpty) {
    static const char* const kStems[] = {"M01", "MISSION", "SION", "CLASSIC", "AB", "LEVEL10", "XYZ"};
    static const char* const kExts[] = {".QMF", ".BRF", "", ".Q"};
    std::string n;
    switch (rng() % 8) {
        case 0:
            if (mayBeEmpty) return "";
            [[fallthrough]];
        case 1:
            if (!made.empty()) {
                const std::string& other = made[rng() % made.size()];
                if (other.size() >= 3) {
                    const size_t from = rng() % (other.size() - 2);
                    return other.substr(from, 3 + rng() % (other.size() - from - 2));
                }
            }
            [[fallthrough]];
        default:
            n = std::string(kStems[rng() % 7]) + kExts[rng() % 4];
    }
    if (rng() % 10 == 0) n[rng() % n.size()] = char('a' + rng() % 26);
    if (rng() % 20 == 0) n[rng() % n.size()] = char(0x80 + rng() % 0x80);
    return n.substr(0, 12);
}

// Paths: built from the names, directory pieces and noise, 0 to 100 bytes,
// in any case; now and then a 0 inside.
std::string RandomPath(std::mt19937& rng, const std::vector<std::string>& names) {
    static const char* const kPieces[] = {"E:", "c:", "\\", "MISSION", "mission", "Classic", "\\DATA",
                                          "..", "M0", "1.QMF", ":"};
    std::string p;
    if (rng() % 3 == 0) p = std::string(1, char('A' + rng() % 26)) + ":";  // drive-qualified
    const size_t length = rng() % 101;
    while (p.size() < length) {
        switch (rng() % 12) {
            case 0:
                if (!names.empty()) p += names[rng() % names.size()];
                break;
            case 1: case 2: case 3: p += kPieces[rng() % 11]; break;
            default: p += char(1 + rng() % 255);
        }
    }
    p.resize(length);
    for (char& c : p) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0) c = 'A';  // a 0 ends the path: only where one is put on purpose
        else if (rng() % 6 == 0) c = char(rng() % 2 ? std::tolower(u) : std::toupper(u));
    }
    if (length > 0 && rng() % 12 == 0) p[rng() % length] = 0;
    return p;
}

TEST(CaptureEquivalence, InPlaceCaptureDecidesAsTheStoreWouldHave) {
    const uint32_t seeds = Setting("ZOT_EQUIVALENCE_SEEDS", 300);
    const uint32_t paths = Setting("ZOT_EQUIVALENCE_PATHS", 100);
    uint64_t cases = 0, hits = 0, writes = 0, wrapped = 0, longer = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        Host::ResetMemory();
        InitTextStore(8192);
        SetPeekSegment();
        zt::FakePit pit;
        pit.Install();
        std::vector<uint8_t> written;
        Host::SetFarWriteObserver([&](uint16_t seg, uint16_t, uint8_t value) {
            if (seg == CallerSegment) written.push_back(value);
        });

        const uint16_t count = uint16_t(1 + rng() % 100);
        std::vector<std::string> names;
        const bool emptyNames = rng() % 10 == 0;  // the empty name matches every non-empty path
        for (uint16_t k = 1; k <= count; ++k) names.push_back(RandomName(rng, names, emptyNames));
        ASSERT_TRUE(zt::KeepNames(names, uint16_t(rng() % 8 == 0 ? rng() % (count + 1) : count),
                                  int16_t(rng() % 2 ? 'C' + rng() % 3 : int(rng() & 0xFFFF))));

        for (uint32_t n = 0; n < paths; ++n, ++cases) {
            const std::string path = RandomPath(rng, names);
            const uint16_t offset = uint16_t(rng() % 4 == 0 ? 0xFFC0 + rng() % 0x40 : rng() % 0xFF00);
            for (size_t i = 0; i <= path.size(); ++i)
                *Linear(CallerSegment, uint16_t(offset + i)) = i < path.size() ? uint8_t(path[i]) : 0;
            wrapped += uint32_t(offset) + path.size() > 0xFFFF;
            longer += path.size() > CaptureLimit;

            SetPeekSegment(CallerSegment);
            const Decision want = Literally(offset, names);
            SetPeekSegment();
            const size_t ends = std::min(path.find('\0'), path.size());
            ASSERT_EQ(want.captured.size(), std::min(ends, size_t(CaptureLimit))) << "the store cut the reference";

            const uint8_t firstBefore = *Linear(CallerSegment, offset);
            written.clear();
            const int tonesBefore = pit.TonesStarted();
            RedirectOpenRequest(CallerSegment, offset, uint16_t(0x3D00 | (rng() & 0xFF)));

            SCOPED_TRACE(testing::Message() << "seed " << seed << ", path " << n << " at " << std::hex
                                            << offset);
            ASSERT_EQ(Str(CapturedPath), want.captured);
            ASSERT_EQ(written.size(), want.written ? 1u : 0u);
            ASSERT_EQ(pit.TonesStarted() - tonesBefore, want.written ? 1 : 0);
            ASSERT_EQ(*Linear(CallerSegment, offset), want.written ? uint8_t(DriveCode) : firstBefore);
            hits += want.hit;
            writes += want.written;
        }
    }
    printf("capture equivalence: %llu paths (%llu longer than the capture, %llu past FFFFh), %llu "
           "holding a kept name, %llu rewritten\n",
           (unsigned long long)cases, (unsigned long long)longer, (unsigned long long)wrapped,
           (unsigned long long)hits, (unsigned long long)writes);
    EXPECT_GT(hits, cases / 10);
    EXPECT_GT(writes, 0u);
    EXPECT_GT(wrapped, 0u);
    EXPECT_GT(longer, 0u);
}

}  // namespace
