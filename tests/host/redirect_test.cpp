// The redirection decision for INT 21h requests.
#include <string.h>
#include <algorithm>
#include "redirector/redirect.h"
#include "redirector/tone.h"
#include "support.h"
#include "text/memaccess.h"

namespace {
using namespace zt;

constexpr uint16_t CallerSegment = 0x3000;
RESIDENT_VAR(TextDescriptor, Pad);

struct FarWrite {
    uint16_t seg, off;
    uint8_t value;
    bool operator==(const FarWrite& o) const { return seg == o.seg && off == o.off && value == o.value; }
};
void PrintTo(const FarWrite& w, std::ostream* os) {
    *os << std::hex << w.seg << ":" << w.off << "<-" << int(w.value);
}

std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 0x20);
    return s;
}

class RedirectTest : public HostTest {
protected:
    FakePit pit;
    std::vector<FarWrite> writes;

    void SetUp() override {
        HostTest::SetUp();
        Restart();
    }
    // The installer's results: kept names, FileCount, DriveCode, the index.
    void Keep(const std::vector<std::string>& names, int16_t count, int16_t drive) {
        ASSERT_TRUE(KeepNames(names, uint16_t(count), drive));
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
};

class OpenRequestTest : public RedirectTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRequestTest, RewritesOnlyDriveQualifiedPathsHoldingAKeptName) {
    const OpenCase& c = GetParam();
    Keep(c.names, c.count < 0 ? int16_t(c.names.size()) : c.count, c.drive);
    PlacePath(c.offset, c.path);
    const uint8_t first = PathByte(c.offset);
    SetPeekSegment(0x1234);

    RedirectOpenRequest(CallerSegment, c.offset, c.ax);

    EXPECT_EQ(PeekSegment, Host::ProgramSegment);
    std::string captured = Upper(c.path.substr(0, std::min(c.path.find('\0'), size_t(CaptureLimit))));
    EXPECT_EQ(Str(CapturedPath), captured);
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
// The 65th byte is the last one looked at.
const std::string kEndsAt65 = "C:\\" + std::string(54, 'D') + "\\M01.QMF";
const std::string kEndsAt66 = "C:\\" + std::string(55, 'D') + "\\M01.QMF";

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRequestTest,
    testing::Values(
        OpenCase{"al_00", 0x3D00, kPath, 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"al_01", 0x3D01, kPath, 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"al_02", 0x3D02, kPath, 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"al_40", 0x3D40, kPath, 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"al_ff", 0x3DFF, kPath, 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"second_name", 0x3D00, "D:\\MISSION\\INTRO.BRF", 0x0200, {"M01.QMF", "INTRO.BRF"}, -1, 'E', true},
        OpenCase{"lower_case_path", 0x3D00, "c:\\mission\\m01.qmf", 0x0200, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"inside_a_longer_name", 0x3D00, "X:\\MISSION\\BA.QMF", 0x0200, {"A.QMF"}, -1, 'E', true},
        OpenCase{"inside_a_directory_name", 0x3D00, "X:\\M01.QMF\\OTHER.TXT", 0x0200, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"drive_and_relative_path", 0x3D00, "C:M01.QMF", 0x0200, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"already_on_the_drive", 0x3D00, "E:\\MISSION\\M01.QMF", 0x0200, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"drive_code_minus_1", 0x3D00, kPath, 0x0200, {"M01.QMF"}, -1, -1, true},
        OpenCase{"drive_code_high_byte_ignored", 0x3D00, kPath, 0x0200, {"M01.QMF"}, -1, 0x1245, true},
        OpenCase{"two_entries_match", 0x3D00, kPath, 0x0200, {"MISSION", "M01.QMF"}, -1, 'E', true},
        OpenCase{"name_ends_at_byte_65", 0x3D00, kEndsAt65, 0x0200, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"offset_wraps", 0x3D00, kPath, 0xFFFC, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"colon_after_the_wrap", 0x3D00, kPath, 0xFFFF, {"M01.QMF"}, -1, 'E', true},
        OpenCase{"name_past_byte_65", 0x3D00, kEndsAt66, 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"relative_path", 0x3D00, "MISSION\\M01.QMF", 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"bare_name", 0x3D00, "M01.QMF", 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"rooted_without_drive", 0x3D00, "\\MISSION\\M01.QMF", 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"no_kept_name", 0x3D00, "C:\\MISSION\\M02.QMF", 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"empty_path", 0x3D00, "", 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"path_ends_before_the_name", 0x3D00, std::string("C:\\MIS\0SION\\M01.QMF", 19), 0x0200, {"M01.QMF"}, -1, 'E', false},
        OpenCase{"file_count_0", 0x3D00, kPath, 0x0200, {"M01.QMF"}, 0, 'E', false},
        OpenCase{"only_entries_up_to_file_count", 0x3D00, kPath, 0x0200, {"INTRO.BRF", "M01.QMF"}, 1, 'E', false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(RedirectTest, OtherFunctionsAreNotExamined) {
    Keep({"M01.QMF"}, 1, 'E');
    for (uint16_t ax : {0x3C00, 0x3E00, 0x6C00, 0x4B00, 0x003D, 0xFF3D, 0xBD00, 0xBDFF, 0x7D00, 0x3D00 - 1,
                        0x3E00 + 0x3D}) {
        SCOPED_TRACE(testing::Message() << std::hex << ax);
        PlacePath(0x0200, kPath);
        memcpy(TextBytes(CapturedPath), "BEFORE", 6);
        CapturedPath.Length = 6;
        SetPeekSegment(0x1234);
        std::vector<uint8_t> before(Host::Memory(), Host::Memory() + Host::MemorySize);
        RedirectOpenRequest(CallerSegment, 0x0200, ax);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Host::Memory())) << "nothing changes";
        EXPECT_EQ(Str(CapturedPath), "BEFORE");
        EXPECT_EQ(PeekSegment, 0x1234);
        EXPECT_TRUE(writes.empty());
        EXPECT_TRUE(pit.log.empty());
    }
}

TEST_F(RedirectTest, EachRequestIsDecidedAfresh) {
    Keep({"M01.QMF"}, 1, 'E');
    for (int round = 0; round < 3; ++round) {
        PlacePath(0x0200, kPath);
        RedirectOpenRequest(CallerSegment, 0x0200, 0x3D00);
        PlacePath(0x0400, "C:\\OTHER.TXT");
        RedirectOpenRequest(CallerSegment, 0x0400, 0x3D00);
        EXPECT_EQ(Str(CapturedPath), "C:\\OTHER.TXT");
    }
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(pit.TonesStarted(), 3);
}

// Interrupt time makes, joins and releases no text: whatever the paths, the
// store is as the installer left it but for the bytes of the path's block.
TEST_F(RedirectTest, CapturesInPlaceWithoutTouchingTheStore) {
    Keep({"M01.QMF", "INTRO.BRF", ""}, 3, 'E');
    const uint16_t used = UsedBytes, freeBytes = FreeBytes, hole = FirstHole, temp = TempIndex;
    const uint16_t block = CapturedPath.Position;
    std::vector<uint8_t> before(TextStore, TextStore + StoreSize);
    const std::string paths[] = {kPath, "c:\\mission\\intro.brf", "", std::string(200, 'x'), kEndsAt66,
                                 std::string("AB\0CD", 5)};
    for (const std::string& path : paths)
        for (uint16_t offset : {uint16_t(0x0200), uint16_t(0xFFF0)}) {
            PlacePath(offset, path);
            RedirectOpenRequest(CallerSegment, offset, 0x3D00);
            EXPECT_EQ(CapturedPath.Position, block);
            EXPECT_LE(CapturedPath.Length, CaptureLimit);
        }
    EXPECT_EQ(UsedBytes, used);
    EXPECT_EQ(FreeBytes, freeBytes);
    EXPECT_EQ(FirstHole, hole);
    EXPECT_EQ(TempIndex, temp);
    for (uint16_t i = 0; i < StoreSize; ++i) {
        const uint16_t at = uint16_t(StoreStart() + i);
        if (at >= block && at < block + CaptureLimit) continue;
        ASSERT_EQ(TextStore[i], before[i]) << "store byte " << i;
    }
}

}  // namespace
