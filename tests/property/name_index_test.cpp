// The open redirection against a plain statement of its rule
// (served_paths.h). For random sets of names (1 to 3,000, of 1 to 12 bytes:
// shared stems and extensions, names inside other names, lower case and
// bytes above 127 now and then), listed in \MISSION or in \CLASSIC, with
// random CD-ROM drives named by the extensions (or none) and random drive
// codes (letters or not), the drives served found as the installer finds
// them, random paths in the served form and in every form near it, some of them past
// offset FFFFh, go through RedirectOpenRequest as the gate passes them. A
// path the rule serves must get the drive code as its first byte and
// nothing else written, one tone, its last part in CapturedName; any other
// request no write and no port touched; the peek segment is put back either
// way. Besides, every kept name of every set is served.
//
// ZOT_INDEX_SEEDS (name sets) and ZOT_INDEX_PATHS (random paths a set)
// change the run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>
#include "../host/support.h"
#include "dos/facts.h"
#include "installer/installer.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"
#include "served_paths.h"
#include "text/memaccess.h"

namespace {

using namespace servedpaths;
using zt::Linear;

constexpr uint16_t MostNames = 3000;
constexpr uint16_t CallerSegment = 0x3000;
constexpr uint16_t ElsewhereSegment = 0x1234;  // the peek segment before a request
// Where the names and then their index lie: above the core's own objects,
// up to the segment's end (3,000 names of 12 bytes with their slots take
// 48 KiB, more than the host's store).
constexpr uint16_t Region = 0x2000;

uint32_t Setting(const char* name, uint32_t otherwise) {
    const char* value = getenv(name);
    return value && *value ? uint32_t(strtoul(value, nullptr, 10)) : otherwise;
}

// The installer's results: the names as the scan leaves them in the
// NameTable (slots and bytes laid straight into the segment, without the
// store's OwnerWords), the first `count` of them kept, the served form, the
// drive code, the drives served as the installer finds them with the CD-ROM
// drives `cds` (letters; none: no extensions), and the index built and
// copied over the names, where the resident search reads it.
::testing::AssertionResult Keep(const std::vector<std::string>& names, uint16_t count, const std::string& form,
                                int16_t drive, const std::string& cds) {
    Host::ResetMemory();
    NameTable = TableRecord{uint16_t(names.size()), Region};
    uint32_t at = Region + 4 * (uint32_t(names.size()) + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        if (at + names[i].size() > 0xFFF0) return ::testing::AssertionFailure() << "too many name bytes";
        SlotOf(NameTable, uint16_t(i + 1)) = TextDescriptor{uint16_t(names[i].size()), uint16_t(at)};
        memcpy(SegPointer(uint16_t(at)), names[i].data(), names[i].size());
        at += names[i].size();
    }
    FileCount = count;
    DriveCode = drive;
    DosVersion = 5;
    zt::Linear(0, 0x2F * 4)[2] = 0x70;  // a handler on INT 2Fh
    Host::SetInt2FHandler([&cds](Host::Registers& r) {
        if (cds.empty()) return;
        if (r.ax == 0x1500) {
            r.bx = uint16_t(cds.size());
            r.cx = uint16_t(cds[0] - 'A');
        } else if (r.ax == 0x150B) {
            r.ax = cds.find(char('A' + r.cx)) != std::string::npos;
            r.bx = 0xADAD;
        }
    });
    ServedDrives = FindServedDrives(drive);
    Host::SetInt2FHandler(nullptr);
    RecordServedForm(LiteralText(form.data(), uint16_t(form.size())));
    return zt::BuildIndexAt(Region);
}

// No CD-ROM drive named, or one to three of them, in order.
std::string RandomCds(std::mt19937& rng) {
    std::string cds;
    if (rng() % 3 == 0) return cds;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (rng() % 13 == 0 && cds.size() < 3) cds += c;
    return cds;
}

std::string RandomName(std::mt19937& rng, const std::vector<std::string>& made, uint16_t longest) {
    static const char* const kStems[] = {"MS", "MSN", "MISSION", "CLASSIC", "LEVEL", "QX", "AB", "ZOT"};
    static const char* const kExts[] = {".QMF", ".BRF", "", ".Q", ".TXT"};
    std::string n;
    switch (rng() % 6) {
        case 0:
            if (!made.empty()) {  // a piece of another name
                const std::string& other = made[rng() % made.size()];
                if (other.size() < 2) break;
                const size_t from = rng() % (other.size() - 1);
                n = other.substr(from, 1 + rng() % (other.size() - from));
                break;
            }
            [[fallthrough]];
        case 1: case 2: {
            n = kStems[rng() % 8];
            const size_t digits = rng() % 6;
            for (size_t i = 0; i < digits; ++i) n += char('0' + rng() % 10);
            n += kExts[rng() % 5];
            break;
        }
        default: {
            const size_t length = 1 + rng() % longest;
            for (size_t i = 0; i < length; ++i) n += Letter(rng);
        }
    }
    if (n.empty()) n = Letter(rng);
    if (n.size() > longest) n.resize(longest);
    if (rng() % 25 == 0) n[rng() % n.size()] = char('a' + rng() % 26);
    if (rng() % 25 == 0) n[rng() % n.size()] = char(0x80 + rng() % 0x80);
    return n;
}

// Speaker and timer ports, as far as a tone's start and end: reads answer
// FFh, which ends the tone's wait at once.
struct Ports {
    int accesses = 0, on = 0;
    uint8_t last61 = 0;
    void Install() {
        Host::SetPortHandlers([this](uint16_t) -> uint8_t { return ++accesses, 0xFF; },
                              [this](uint16_t port, uint8_t value) {
                                  ++accesses;
                                  if (port != 0x61) return;
                                  on += (value & 3) == 3;
                                  last61 = value;
                              });
    }
};

struct FarWrite {
    uint16_t seg, off;
    uint8_t value;
};

struct Tally {
    uint64_t cases = 0, served = 0, wrapped = 0, otherFunction = 0;
    uint64_t servedLower = 0, servedSlash = 0, servedHigh = 0, servedWrapped = 0, cutCases = 0;
    uint64_t formCases[kForms] = {}, formServed[kForms] = {};
    uint64_t servedByDirectory[2] = {};
    uint64_t everyName = 0;
    uint64_t driveNotServed = 0;  // the served form of a kept name on a drive not served
};

class Requests {
public:
    Requests() {
        ports_.Install();
        Host::SetFarWriteObserver(
            [this](uint16_t seg, uint16_t off, uint8_t value) { writes_.push_back({seg, off, value}); });
    }
    ~Requests() {
        Host::SetFarWriteObserver(nullptr);
        Host::SetPortHandlers(nullptr, nullptr);
    }

    // One request with `path` at `offset`; "" or what went wrong.
    std::string Check(const std::string& path, uint16_t offset, uint16_t ax, bool served) {
        for (size_t i = 0; i <= path.size(); ++i)
            *Linear(CallerSegment, uint16_t(offset + i)) = i < path.size() ? uint8_t(path[i]) : 0;
        const uint8_t first = *Linear(CallerSegment, offset);
        writes_.clear();
        ports_.accesses = ports_.on = 0;
        ports_.last61 = 0;
        SetPeekSegment(ElsewhereSegment);
        // The rule alone: no copy guard's record stands from an earlier
        // request (their own tests are the guard's).
        ClearGuard();

        zt::Request(ax, CallerSegment, offset);

        if (PeekSegment != ElsewhereSegment) return "the peek segment is left on " + std::to_string(PeekSegment);
        if (!served) {
            if (!writes_.empty()) return "redirected: the rule passes it";
            if (ports_.accesses != 0) return "ports touched without a redirection";
            if (*Linear(CallerSegment, offset) != first) return "the first byte changed";
            return "";
        }
        if (writes_.size() != 1 || writes_[0].seg != CallerSegment || writes_[0].off != offset ||
            writes_[0].value != uint8_t(DriveCode))
            return writes_.empty() ? "not redirected: the rule serves it" : "wrote other than the drive code";
        if (ports_.on != 1 || (ports_.last61 & 3) != 0) return "not one tone, ended";
        const std::string whole = path.substr(0, path.find('\0'));
        std::string name = UpperAZ(whole.substr(whole.find_last_of("\\/") + 1));
        name.resize(LongestServedName, '\0');
        if (memcmp(CapturedName, name.data(), LongestServedName) != 0) return "CapturedName is not the last part";
        return "";
    }

private:
    Ports ports_;
    std::vector<FarWrite> writes_;
};

TEST(NameIndex, RedirectsExactlyTheServedFormOfAKeptName) {
    ASSERT_LT(Host::SegmentAllocate(1, 1, Host::Zone::Transient), Region) << "the core's objects reach the region";
    const uint32_t seeds = Setting("ZOT_INDEX_SEEDS", 2000);
    const uint32_t paths = Setting("ZOT_INDEX_PATHS", 4000);
    static const char* const kDirectories[] = {"MISSION", "CLASSIC"};
    static const uint8_t kOtherFunctions[] = {0x3C, 0x3E, 0x41, 0x43, 0x4B, 0x5B, 0x6C, 0xBD, 0x3D ^ 0x40};
    Tally t;
    Requests requests;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        // Mostly small sets, some of them thousands; now and then not all
        // names kept (a full store).
        const uint16_t size = uint16_t(seed % 5 == 0 ? 1000 + rng() % (MostNames - 999) : 1 + rng() % 200);
        const uint16_t longest = uint16_t(seed % 7 == 0 ? 12 : 1 + rng() % 12);
        std::vector<std::string> names;
        while (names.size() < size) names.push_back(RandomName(rng, names, longest));
        const uint16_t count = uint16_t(rng() % 8 == 0 ? 1 + rng() % size : size);
        const int directory = int(rng() % 2);
        const std::string dir = kDirectories[directory], other = kDirectories[1 - directory];
        // The install drive a letter (often a CD's), or a drive code that
        // is none.
        const std::string cds = RandomCds(rng);
        int16_t drive = int16_t(rng() % 2 ? 'A' + rng() % 26 : rng() & 0xFFFF);
        if (!cds.empty() && rng() % 4 == 0) drive = cds[rng() % cds.size()];
        ASSERT_TRUE(Keep(names, count, ":\\" + dir + "\\", drive, cds)) << "seed " << seed;
        const std::string served = ServedLetters(cds, drive);
        std::unordered_set<std::string> kept;
        for (uint16_t k = 0; k < count; ++k) kept.insert(UpperAZ(names[k]));

        auto fail = [&](const std::string& path, uint16_t offset, uint16_t ax, bool want) {
            std::string names3;
            for (uint16_t k = 0; k < size && k < 3; ++k) names3 += " \"" + Escaped(names[k]) + "\"";
            return testing::Message() << "seed " << seed << ": " << size << " names (" << count << " kept, first"
                                      << names3 << "), served directory " << dir << ", CDs \"" << cds
                                      << "\", drive code " << drive << ", path \"" << Escaped(path)
                                      << "\" at " << std::hex << offset << ", AX " << ax << std::dec
                                      << ": the rule " << (want ? "serves" : "passes") << " it";
        };

        // Every kept name, in the served form, on a drive served.
        for (uint16_t k = 0; k < count && !served.empty(); ++k, ++t.everyName) {
            std::string path = std::string(1, served[rng() % served.size()]) + ":\\" + dir + "\\" + names[k];
            const uint32_t spelling = rng() % 3;
            if (spelling == 0) path = UpperAZ(path);
            if (spelling == 1) path = LowerAZ(path);
            const std::string why = requests.Check(path, 0x0200, 0x3D00, true);
            ASSERT_EQ(why, "") << fail(path, 0x0200, 0x3D00, true);
        }

        for (uint32_t n = 0; n < paths; ++n, ++t.cases) {
            const Made m = RandomPath(rng, names, count, dir, other, served);
            const bool wrap = rng() % 4 == 0;
            const uint16_t offset = uint16_t(wrap ? 0x10000 - 1 - rng() % (m.path.size() + 1) : rng() % 0xFF00);
            uint16_t ax = uint16_t(0x3D00 | (rng() & 0xFF));
            if (rng() % 16 == 0) ax = uint16_t(kOtherFunctions[rng() % 9] << 8 | (rng() & 0xFF)), ++t.otherFunction;
            const bool want = ServedByRule(m.path, dir, kept, served) && ax >> 8 == OpenFunction;
            const std::string why = requests.Check(m.path, offset, ax, want);
            ASSERT_EQ(why, "") << fail(m.path, offset, ax, want) << " (made " << kFormNames[m.form] << ", path " << n
                               << ")";
            t.driveNotServed += !want && ax >> 8 == OpenFunction &&
                                ServedByRule(m.path, dir, kept, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            const bool wrapped = uint32_t(offset) + m.path.size() > 0xFFFF;
            t.wrapped += wrapped;
            t.cutCases += m.cut;
            ++t.formCases[m.form];
            if (!want) continue;
            ++t.served;
            ++t.formServed[m.form];
            ++t.servedByDirectory[directory];
            t.servedLower += m.lower;
            t.servedSlash += m.slash;
            t.servedHigh += HasHighByte(m.path);
            t.servedWrapped += wrapped;
        }
    }
    printf("served paths: %llu name sets, every kept name served (%llu); %llu random paths (%llu past FFFFh, "
           "%llu cut by a 0, %llu of another function), %llu served: %llu in lower case, %llu with '/', %llu "
           "with bytes above 127, %llu past FFFFh; %llu under \\MISSION, %llu under \\CLASSIC; %llu served forms "
           "of kept names passed on a drive not served\n",
           (unsigned long long)seeds, (unsigned long long)t.everyName, (unsigned long long)t.cases,
           (unsigned long long)t.wrapped, (unsigned long long)t.cutCases, (unsigned long long)t.otherFunction,
           (unsigned long long)t.served, (unsigned long long)t.servedLower, (unsigned long long)t.servedSlash,
           (unsigned long long)t.servedHigh, (unsigned long long)t.servedWrapped,
           (unsigned long long)t.servedByDirectory[0], (unsigned long long)t.servedByDirectory[1],
           (unsigned long long)t.driveNotServed);
    for (int f = 0; f < kForms; ++f)
        printf("  %-13s %7llu paths, %6llu served\n", kFormNames[f], (unsigned long long)t.formCases[f],
               (unsigned long long)t.formServed[f]);
    // Both outcomes frequent, and each way of spelling a served path met.
    EXPECT_GT(t.served, t.cases / 10);
    EXPECT_GT(t.cases - t.served, t.cases / 10);
    for (int f = 0; f < kForms; ++f) EXPECT_GT(t.formCases[f], 0u) << kFormNames[f];
    for (uint64_t n : {t.servedLower, t.servedSlash, t.servedHigh, t.servedWrapped, t.servedByDirectory[0],
                       t.servedByDirectory[1], t.cutCases, t.driveNotServed})
        EXPECT_GT(n, 0u);
}


// The characters DOS takes in a name: digits, letters, its punctuation and
// the bytes 80h to FFh.
std::string NameCharacters() {
    std::string s = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()-@^_`{}~";
    for (int c = 0x80; c <= 0xFF; ++c) s += char(c);
    return s;
}

// The most names one bucket of the group of `length`-byte names holds, in
// the index as built.
uint16_t FullestBucket(uint16_t length) {
    const KeptGroup& g = KeptGroups[GroupOf(length)];
    const uint16_t* words = reinterpret_cast<const uint16_t*>(SegPointer(g.Buckets));
    uint16_t fullest = 0;
    for (uint32_t b = 0; b < uint32_t(1) << (32 - g.Shift); ++b)
        fullest = std::max(fullest, uint16_t((words[b + 1] - words[b]) / WidthOf(GroupOf(length))));
    return fullest;
}

uint16_t FullestBucketOf(const std::vector<std::string>& names) {
    EXPECT_TRUE(Keep(names, uint16_t(names.size()), ":\\MISSION\\", 'C', ""));
    return FullestBucket(uint16_t(names[0].size()));
}

// Names of one length that differ only in one, two or three chosen byte
// positions, any of the 12 (for one position every character DOS takes
// there; for two, the first 3,000 over 55 of them; for three, over 15, as
// ABCxEFGy.QMz over 0-9 and A-E), spread over the buckets as ordinary names
// do: their fullest bucket holds no more than 2 names over the fullest of
// four sets of random names of that length and number. A hash that keeps
// some bytes of the name out of the bucket bits, or adds two of them into
// one byte, puts such names in at most 256 buckets: 12 or more a bucket.
TEST(NameIndex, NamesDifferingInChosenPositionsSpreadAsOrdinaryNames) {
    const std::string chars = NameCharacters();
    std::mt19937 rng(32);
    std::map<std::pair<size_t, size_t>, uint16_t> ordinary;  // (length, names): fullest
    auto ordinaryFullest = [&](size_t length, size_t count) {
        uint16_t& fullest = ordinary[{length, count}];
        for (int set = 0; set < 4 && fullest == 0; ++set) {
            std::unordered_set<std::string> made;
            std::vector<std::string> names;
            while (names.size() < count) {
                std::string n;
                for (size_t i = 0; i < length; ++i) n += chars[rng() % chars.size()];
                if (made.insert(n).second) names.push_back(n);
            }
            fullest = std::max(fullest, FullestBucketOf(names));
        }
        return fullest;
    };
    uint16_t worst[4] = {}, worstOrdinary[4] = {};
    int sets = 0;
    for (size_t length = 1; length <= LongestServedName; ++length) {
        std::string base;
        for (size_t i = 0; i < length; ++i) base += char('A' + i);
        if (length > 8) base[8] = '.';
        // Every set of one to three positions.
        for (uint32_t mask = 1; mask < (1u << length); ++mask) {
            std::vector<size_t> at;
            for (size_t i = 0; i < length; ++i)
                if (mask >> i & 1) at.push_back(i);
            if (at.size() > 3) continue;
            const size_t over = at.size() == 1 ? chars.size() : at.size() == 2 ? 55 : 15;
            std::vector<std::string> names;
            std::vector<size_t> digit(at.size(), 0);
            while (names.size() < MostNames) {
                std::string n = base;
                for (size_t i = 0; i < at.size(); ++i) n[at[i]] = chars[digit[i]];
                names.push_back(n);
                size_t i = at.size();
                while (i > 0 && ++digit[i - 1] == over) digit[--i] = 0;
                if (i == 0) break;
            }
            const uint16_t fullest = FullestBucketOf(names), usual = ordinaryFullest(length, names.size());
            std::string where;
            for (size_t i : at) where += " " + std::to_string(i + 1);
            EXPECT_LE(fullest, usual + 2) << names.size() << " names of " << length << " bytes differing in byte(s)"
                                          << where << " (first \"" << Escaped(names[0]) << "\")";
            worst[at.size()] = std::max(worst[at.size()], fullest);
            worstOrdinary[at.size()] = std::max(worstOrdinary[at.size()], usual);
            ++sets;
        }
    }
    printf("names differing in chosen positions: %d sets; fullest bucket, 1 / 2 / 3 positions: %u / %u / %u "
           "(ordinary names of their length and number: %u / %u / %u)\n",
           sets, worst[1], worst[2], worst[3], worstOrdinary[1], worstOrdinary[2], worstOrdinary[3]);
}

}  // namespace
