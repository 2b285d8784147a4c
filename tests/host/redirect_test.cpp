// The redirection decision for INT 21h requests.
#include <string.h>
#include <algorithm>
#include "dos/facts.h"
#include "redirector/guard.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"
#include "redirector/tone.h"
#include "support.h"
#include "text/memaccess.h"

namespace {
using namespace zt;

constexpr uint16_t CallerSegment = 0x3000;

struct FarWrite {
    uint16_t seg, off;
    uint8_t value;
    bool operator==(const FarWrite& o) const { return seg == o.seg && off == o.off && value == o.value; }
};
void PrintTo(const FarWrite& w, std::ostream* os) {
    *os << std::hex << w.seg << ":" << w.off << "<-" << int(w.value);
}

class RedirectTest : public HostTest {
protected:
    FakePit pit;
    std::vector<FarWrite> writes;

    void SetUp() override {
        HostTest::SetUp();
        Restart();
    }
    // The installer's results: kept names, FileCount, DriveCode, the drives
    // served (0: as with no CD-ROM extensions), the index.
    void Keep(const std::vector<std::string>& names, int16_t count, int16_t drive, uint32_t served = 0) {
        ASSERT_TRUE(KeepNames(names, uint16_t(count), drive, 0, ":\\MISSION\\", served));
        writes.clear();
    }
    // A fresh machine within one test.
    void Restart() {
        Reset();
        pit = FakePit{};
        pit.Install();
        writes.clear();
        Host::SetFarWriteObserver(
            [this](uint16_t seg, uint16_t off, uint8_t value) { writes.push_back({seg, off, value}); });
    }
    // The caller's zero-terminated path at CallerSegment:offset.
    void PlacePath(uint16_t offset, const std::string& path) {
        for (size_t i = 0; i <= path.size(); ++i)
            *Linear(CallerSegment, uint16_t(offset + i)) = i < path.size() ? uint8_t(path[i]) : 0;
    }
    uint8_t PathByte(uint16_t offset) const { return *Linear(CallerSegment, offset); }
};

struct OpenCase {
    const char* name;
    uint16_t ax;
    std::string path;
    uint16_t offset = 0x0200;
    std::vector<std::string> names = {"M01.QMF", "INTRO.BRF"};
    int16_t count = -1;  // -1: every name
    int16_t drive = 'E';
    bool redirected = false;
    uint32_t served = 0;  // the drives served, bit 0 A:; 0: all but A:, B: and `drive`
};

class OpenRequestTest : public RedirectTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRequestTest, RewritesOnlyTheServedFormOfAKeptName) {
    const OpenCase& c = GetParam();
    Keep(c.names, c.count < 0 ? int16_t(c.names.size()) : c.count, c.drive, c.served);
    PlacePath(c.offset, c.path);
    const uint8_t first = PathByte(c.offset);
    SetPeekSegment(0x1234);

    Request(c.ax, CallerSegment, c.offset);

    EXPECT_EQ(PeekSegment, 0x1234) << "interrupt time leaves PeekSegment alone";
    if (c.redirected) {
        EXPECT_EQ(writes, (std::vector<FarWrite>{{CallerSegment, c.offset, uint8_t(c.drive)}}));
        EXPECT_EQ(PathByte(c.offset), uint8_t(c.drive));
        EXPECT_EQ(pit.TonesStarted(), 1);
        std::vector<uint8_t> counts;
        for (const auto& e : pit.log)
            if (e.out && e.port == 0x42) counts.push_back(e.value);
        EXPECT_EQ(counts, (std::vector<uint8_t>{0xCF, 0x05})) << "PlayTone(800, 1)";
        EXPECT_GE(pit.OnClocks(), 65536) << "one tick length";
    } else {
        EXPECT_TRUE(writes.empty());
        EXPECT_EQ(PathByte(c.offset), first);
        EXPECT_TRUE(pit.log.empty());
    }
}

const std::string kPath = "C:\\MISSION\\M01.QMF";
const std::vector<std::string> kTwo = {"M01.QMF", "INTRO.BRF"};
const std::vector<std::string> kOne = {"M01.QMF"};

OpenCase Case(const char* name, const std::string& path, bool redirected, std::vector<std::string> names = kTwo) {
    return OpenCase{name, 0x3D00, path, 0x0200, std::move(names), -1, 'E', redirected};
}
OpenCase Served(const char* name, const std::string& path, std::vector<std::string> names = kTwo) {
    return Case(name, path, true, std::move(names));
}
OpenCase Passed(const char* name, const std::string& path, std::vector<std::string> names = kTwo) {
    return Case(name, path, false, std::move(names));
}
// With the CD-ROM drives D: and G: served.
constexpr uint32_t kCdsDG = 1u << 3 | 1u << 6;
OpenCase OnCds(const char* name, const std::string& path, bool redirected) {
    OpenCase c = Case(name, path, redirected);
    c.served = kCdsDG;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRequestTest,
    testing::Values(
        // The served form, whatever the access mode.
        OpenCase{"al_00", 0x3D00, kPath, 0x0200, kTwo, -1, 'E', true},
        OpenCase{"al_02", 0x3D02, kPath, 0x0200, kTwo, -1, 'E', true},
        OpenCase{"al_40", 0x3D40, kPath, 0x0200, kTwo, -1, 'E', true},
        OpenCase{"al_ff", 0x3DFF, kPath, 0x0200, kTwo, -1, 'E', true},
        Served("second_name", "D:\\MISSION\\INTRO.BRF"),
        Served("lower_case_path", "c:\\mission\\m01.qmf"),
        Served("mixed_case_path", "c:\\MiSsIoN\\M01.qMf"),
        Served("forward_slashes", "C:/MISSION/M01.QMF"),
        Served("one_forward_slash", "C:\\MISSION/M01.QMF"),
        Served("lower_case_kept_name", kPath, {"m01.qmf"}),
        Served("one_letter_name", "X:\\MISSION\\A", {"A", "AB", "ABC"}),
        Served("twelve_letter_name", "X:\\MISSION\\ABCDEFGH.QMF", {"ABCDEFGH.QM", "ABCDEFGH.QMF"}),
        Served("bytes_above_127", "X:\\MISSION\\\x81\xE9Z.QMF", {"\x81\xE9Z.QMF"}),
        OpenCase{"drive_code_minus_1", 0x3D00, kPath, 0x0200, kOne, -1, -1, true},
        OpenCase{"drive_code_high_byte_ignored", 0x3D00, kPath, 0x0200, kOne, -1, 0x1245, true},
        // Offsets wrap inside the caller's segment: in the form, in the name.
        OpenCase{"offset_wraps_in_the_form", 0x3D00, kPath, 0xFFFC, kOne, -1, 'E', true},
        OpenCase{"colon_after_the_wrap", 0x3D00, kPath, 0xFFFF, kOne, -1, 'E', true},
        OpenCase{"offset_wraps_in_the_name", 0x3D00, kPath, 0xFFF2, kOne, -1, 'E', true},
        // The drives served: with no CD named, all but the floppies and the
        // install drive; else the CDs alone.
        Passed("install_drive", "E:\\MISSION\\M01.QMF"),
        Passed("install_drive_lower_case", "e:\\mission\\m01.qmf"),
        Passed("floppy_a", "A:\\MISSION\\M01.QMF"),
        Passed("floppy_b", "b:\\mission\\m01.qmf"),
        Served("drive_c", "C:\\MISSION\\M01.QMF"),
        Served("drive_z", "z:\\mission\\m01.qmf"),
        OnCds("first_cd", "D:\\MISSION\\M01.QMF", true),
        OnCds("second_cd_lower_case", "g:\\mission\\intro.brf", true),
        OnCds("hard_disk_beside_the_cds", "C:\\MISSION\\M01.QMF", false),
        OnCds("drive_after_the_cds", "H:\\MISSION\\M01.QMF", false),
        OnCds("floppy_beside_the_cds", "A:\\MISSION\\M01.QMF", false),
        // Every near form goes on untouched.
        Passed("name_at_the_root", "C:\\M01.QMF"),
        Passed("the_other_directory", "C:\\CLASSIC\\M01.QMF"),
        Passed("one_level_deeper", "C:\\GAME\\MISSION\\M01.QMF"),
        Passed("folder_inside", "C:\\MISSION\\OLD\\M01.QMF"),
        Passed("inside_a_longer_name", "X:\\MISSION\\BA.QMF", {"A.QMF"}),
        Passed("longer_than_the_name", "X:\\MISSION\\M01.QMFX"),
        Passed("shorter_than_the_name", "X:\\MISSION\\M01.QM"),
        Passed("trailing_dot", "C:\\MISSION\\M01.QMF."),
        Passed("trailing_space", "C:\\MISSION\\M01.QMF "),
        Passed("last_part_of_13", "C:\\MISSION\\ABCDEFGH.QMFX", {"ABCDEFGH.QMF"}),
        Passed("doubled_backslash_before", "C:\\\\MISSION\\M01.QMF"),
        Passed("doubled_backslash_after", "C:\\MISSION\\\\M01.QMF"),
        Passed("dot_part", "C:\\MISSION\\.\\M01.QMF"),
        Passed("dot_dot_part", "C:\\OLD\\..\\MISSION\\M01.QMF"),
        Passed("relative_with_drive", "C:MISSION\\M01.QMF"),
        Passed("rooted_without_drive", "\\MISSION\\M01.QMF"),
        Passed("relative_path", "MISSION\\M01.QMF"),
        Passed("bare_name", "M01.QMF"),
        Passed("digit_for_drive", "1:\\MISSION\\M01.QMF"),
        Passed("at_sign_for_drive", "@:\\MISSION\\M01.QMF"),
        Passed("backquote_for_drive", "`:\\MISSION\\M01.QMF"),
        Passed("brace_for_drive", "{:\\MISSION\\M01.QMF"),
        Passed("bar_for_backslash", "C:|MISSION|M01.QMF"),
        // A byte 20h off the form's ':' or '\' is no other case of it, in
        // either copy of the form.
        Passed("bar_after_lower_case", "c:\\mission|m01.qmf"),
        Passed("control_byte_for_colon", "C\x1A\\MISSION\\M01.QMF"),
        Served("case_changing_letter_by_letter", "D:\\mIsSiOn\\M01.QMF"),
        Passed("high_bit_letter_in_the_form", "C:\\\xCDISSION\\M01.QMF"),
        Passed("name_with_a_lower_case_high_byte", "X:\\MISSION\\\xA1Z.QMF", {"\x81Z.QMF"}),
        Passed("the_directory_alone", "C:\\MISSION\\"),
        Passed("no_kept_name", "C:\\MISSION\\M02.QMF", kOne),
        Passed("empty_path", "", kOne),
        Passed("path_ends_in_the_form", std::string("C:\\MIS\0SION\\M01.QMF", 19), kOne),
        OpenCase{"file_count_0", 0x3D00, kPath, 0x0200, kOne, 0, 'E', false},
        OpenCase{"only_entries_up_to_file_count", 0x3D00, kPath, 0x0200, {"INTRO.BRF", "M01.QMF"}, 1, 'E',
                 false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// After the fall-back the served directory is \CLASSIC, and \MISSION is
// just another directory.
TEST_F(RedirectTest, ServesTheDirectoryTheScanListed) {
    ASSERT_TRUE(KeepNames(kOne, 1, 'E', 0, ":\\CLASSIC\\"));
    writes.clear();
    PlacePath(0x0200, "D:\\MISSION\\M01.QMF");
    Request(0x3D00, CallerSegment, 0x0200);
    EXPECT_TRUE(writes.empty());
    PlacePath(0x0200, "d:\\classic/m01.qmf");
    Request(0x3D00, CallerSegment, 0x0200);
    EXPECT_EQ(writes, (std::vector<FarWrite>{{CallerSegment, 0x0200, 'E'}}));
}

// Names of all three widths, many to a width, each served and each a byte
// off not.
TEST_F(RedirectTest, EveryKeptNameIsServed) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string n = std::to_string(i * 7919 % 100000);
        names.push_back(i % 3 == 0 ? n : i % 3 == 1 ? n + ".Q" : "MS" + n + ".QMF");
    }
    InitTextStore(0x4000);
    ASSERT_TRUE(KeepNames(names, uint16_t(names.size()), 'E'));
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        writes.clear();
        PlacePath(0x0200, "D:\\MISSION\\" + n);
        Request(0x3D00, CallerSegment, 0x0200);
        EXPECT_EQ(writes.size(), 1u);
        writes.clear();
        PlacePath(0x0200, "D:\\MISSION\\" + n + "0");
        Request(0x3D00, CallerSegment, 0x0200);
        EXPECT_TRUE(writes.empty());
    }
}

TEST_F(RedirectTest, OtherFunctionsAreNotExamined) {
    Keep({"M01.QMF"}, 1, 'E');
    for (uint16_t ax : {0x4100, 0x5600, 0x4300, 0x003D, 0xFF3D, 0xBD00, 0xBDFF, 0x7D00, 0x3D00 - 1,
                        0x3F00 + 0x3D}) {
        SCOPED_TRACE(testing::Message() << std::hex << ax);
        PlacePath(0x0200, kPath);
        SetPeekSegment(0x1234);
        std::vector<uint8_t> before(Host::Memory(), Host::Memory() + Host::MemorySize);
        Request(ax, CallerSegment, 0x0200);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Host::Memory())) << "nothing changes";
        EXPECT_EQ(PeekSegment, 0x1234);
        EXPECT_TRUE(writes.empty());
        EXPECT_TRUE(pit.log.empty());
    }
}

TEST_F(RedirectTest, EachRequestIsDecidedAfresh) {
    Keep({"M01.QMF"}, 1, 'E');
    for (int round = 0; round < 3; ++round) {
        PlacePath(0x0200, kPath);
        Request(0x3D00, CallerSegment, 0x0200);
        PlacePath(0x0400, "C:\\MISSION\\OTHER.TXT");
        Request(0x3D00, CallerSegment, 0x0400);
    }
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(pit.TonesStarted(), 3);
}

// Interrupt time makes, joins and releases no text, and writes nothing of
// its own but the name it reads and the guard's records: whatever the
// paths, memory is as the installer left it but for CapturedName, the
// records and the path's first byte.
TEST_F(RedirectTest, WritesNothingButTheCapturedName) {
    Keep({"M01.QMF", "INTRO.BRF"}, 2, 'E');
    const std::string paths[] = {kPath, "c:\\mission\\intro.brf", "", std::string(200, 'x'),
                                 "C:\\MISSION\\" + std::string(60, 'q'), std::string("AB\0CD", 5),
                                 "C:\\MISSION\\NOTKEPT.QMF"};
    for (const std::string& path : paths)
        for (uint16_t offset : {uint16_t(0x0200), uint16_t(0xFFF0)}) {
            SCOPED_TRACE(testing::Message() << path << " at " << offset);
            PlacePath(offset, path);
            std::vector<uint8_t> before(Host::Memory(), Host::Memory() + Host::MemorySize);
            Request(0x3D00, CallerSegment, offset);
            const uint32_t name = uint32_t(Host::ProgramSegment) * 16 + SegOffset(CapturedName);
            const uint32_t first = uint32_t(CallerSegment) * 16 + offset;
            for (uint32_t i = 0; i < Host::MemorySize; ++i) {
                const uint32_t guard = uint32_t(Host::ProgramSegment) * 16 + SegOffset(&PspGuard);
                if ((i >= name && i < name + LongestServedName) || i == first) continue;
                if (i >= guard && i < guard + sizeof(GuardArea)) continue;
                ASSERT_EQ(Host::Memory()[i], before[i]) << "byte " << std::hex << i;
            }
        }
}

}  // namespace

namespace {

// The copy guard as the host's twin decides it: the same program's requests
// in turn, E: the CD and C: the install drive. INT 21h 60h is answered with
// the path upper-cased, '/' as '\', as DOS gives a drive-letter path.
struct GuardCase {
    const char* name;
    std::vector<std::pair<uint16_t, std::string>> before;
    uint16_t ax;
    std::string path;
    bool refused;
    uint8_t major = 5;
    uint16_t process = 0x0600;  // of the last request; the others' is 0600h
};

class GuardTest : public RedirectTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, RefusesAWriteOfWhatIsBeingRead) {
    const GuardCase& c = GetParam();
    Keep(kTwo, 2, 'C', 1u << 4);
    DosVersion = c.major;
    Host::SetInt21Handler([](Host::Registers& r) {
        ASSERT_EQ(r.ax, 0x6000);
        for (uint16_t i = 0;; ++i) {
            uint8_t b = *Linear(r.ds, uint16_t(r.si + i));
            b = b == '/' ? '\\' : UpperCaseByte(b);
            *Linear(r.es, uint16_t(r.di + i)) = b;
            if (b == 0) break;
        }
        r.carry = false;
    });
    for (const auto& [ax, path] : c.before) {
        PlacePath(0x0200, path);
        EXPECT_FALSE(Request(ax, CallerSegment, 0x0200));
    }
    PlacePath(0x0200, c.path);
    EXPECT_EQ(Request(c.ax, CallerSegment, 0x0200, c.process), c.refused);
}

const std::pair<uint16_t, std::string> kServedOpen = {0x3D00, "E:\\MISSION\\M01.QMF"};
INSTANTIATE_TEST_SUITE_P(
    Copies, GuardTest,
    testing::Values(GuardCase{"source first", {kServedOpen}, 0x3C00, "c:/mission/m01.qmf", true},
                    GuardCase{"source first, an open for writing", {kServedOpen}, 0x3D01, kPath, true},
                    GuardCase{"an open for reading", {kServedOpen}, 0x3D00, kPath, false},
                    GuardCase{"ended by a close", {kServedOpen, {0x3E00, ""}}, 0x3C00, kPath, false},
                    GuardCase{"another name", {kServedOpen}, 0x3C00, "C:\\MISSION\\INTRO.BRF", false},
                    GuardCase{"no record", {}, 0x3C00, kPath, false},
                    GuardCase{"another process", {kServedOpen}, 0x3C00, kPath, false, 5, 0x0700},
                    GuardCase{"DOS 2.11, the drive-letter form", {kServedOpen}, 0x3C00, "C:\\MISSION\\M01.QMF", true, 2}),
    [](const testing::TestParamInfo<GuardCase>& i) { return "Case" + std::to_string(i.index); });

// Destination first: while C:'s file is being written, the served open of
// the same name passes untouched, without a tone; a close ends that.
TEST_F(RedirectTest, ServedOpenPassesWhileTheFileIsWritten) {
    Keep(kTwo, 2, 'C', 1u << 4);
    DosVersion = 2;  // the drive-letter form, no INT 21h 60h
    PlacePath(0x0200, kPath);
    EXPECT_FALSE(Request(0x3C00, CallerSegment, 0x0200));
    PlacePath(0x0200, "E:\\MISSION\\M01.QMF");
    EXPECT_FALSE(Request(0x3D00, CallerSegment, 0x0200));
    EXPECT_EQ(PathByte(0x0200), 'E');
    EXPECT_TRUE(pit.log.empty());
    EXPECT_FALSE(Request(0x3D00, CallerSegment, 0x0200, 0x0700)) << "another program";
    EXPECT_EQ(PathByte(0x0200), 'C');
    PlacePath(0x0200, "E:\\MISSION\\M01.QMF");
    Request(0x3E00, CallerSegment, 0);
    Request(0x3D00, CallerSegment, 0x0200);
    EXPECT_EQ(PathByte(0x0200), 'C');
}

}  // namespace
