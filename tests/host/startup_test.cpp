// DOS facts recorded at start-up: the version and the critical-error flag.
#include <string.h>
#include "installer/startup.h"
#include "support.h"

namespace {
using namespace zt;

// The fake DOS lives in this segment. Each case plants code bytes there and answers only INT 21h
// functions 30h and 34h, then RecordDosFacts must yield the flag's address. With this InDOS offset
// the byte just before it is 0320h.
constexpr uint16_t DosSegment = 0x2000;
constexpr uint16_t InDosOffset = 0x0321;

struct Patch {
    uint16_t at;
    std::vector<uint8_t> bytes;
};

// DOS's idle loop: CMP byte [flag], 0 / JNZ / INT 28h, INT 28h at `p`.
Patch IdleLoop(uint16_t p, uint16_t flag) {
    // The patch starts seven bytes early because CDh is the eighth byte. IdleLoop(7, ...)
    // therefore begins at offset 0, and IdleLoop(0xFFFE, ...) ends on the segment's last byte,
    // FFFFh.
    return {uint16_t(p - 7), {0x80, 0x3E, uint8_t(flag), uint8_t(flag >> 8), 0x00, 0x75, 0x02, 0xCD, 0x28}};
}

struct FactsCase {
    const char* name;
    uint16_t version;  // AX of 30h: AL major, AH minor
    std::vector<Patch> dosBytes;
    uint16_t expected;
};

class DosFactsTest : public HostTest, public testing::WithParamInterface<FactsCase> {};

TEST_P(DosFactsTest, FindsTheCriticalErrorFlag) {
    const FactsCase& c = GetParam();
    for (const Patch& p : c.dosBytes) memcpy(Linear(DosSegment, p.at), p.bytes.data(), p.bytes.size());
    Host::SetInt21Handler([&](Host::Registers& r) {
        switch (r.ax >> 8) {
            case 0x30: r.ax = c.version; r.bx = 0; r.cx = 0; break;
            case 0x34: r.es = DosSegment; r.bx = InDosOffset; break;
            default: ADD_FAILURE() << "unexpected INT 21h " << std::hex << r.ax;
        }
    });
    // Counting starts after the patches are planted, so only writes made by the call under test
    // can count.
    int writes = 0;
    Host::SetFarWriteObserver([&](uint16_t, uint16_t, uint8_t) { ++writes; });

    RecordDosFacts();
    EXPECT_EQ(DosVersion, c.version);
    EXPECT_EQ(CriticalErrorFlag.Segment, DosSegment);
    EXPECT_EQ(CriticalErrorFlag.Offset, c.expected);
    EXPECT_EQ(writes, 0) << "DOS's memory is only read";
}

const Patch kPassing = IdleLoop(0x1000, 0x0289);
// Not DOS's idle loop: INT 28h without the CMP, or a CMP of another form.
const Patch kNoCompare = {0x0800 - 7, {0x00, 0x00, 0x11, 0x11, 0x00, 0x75, 0x02, 0xCD, 0x28}};
// Each near miss carries its own flag address, such as 2222h here, so a wrong match shows which
// pattern was accepted.
const Patch kOtherCompare = {0x0900 - 7, {0x80, 0x3F, 0x22, 0x22, 0x00, 0x75, 0x02, 0xCD, 0x28}};
const Patch kNo3E = {0x0A00 - 7, {0x80, 0x00, 0x33, 0x33, 0x00, 0x75, 0x02, 0xCD, 0x28}};
const Patch kNoInt28 = {0x0B00 - 7, {0x80, 0x3E, 0x44, 0x44, 0x00, 0x75, 0x02, 0xCD, 0x21}};

// From 3.10 on the flag is the byte before InDOS, and a planted loop must not override it. Older
// versions take the operand of the lowest matching loop: 0111h at 0400h wins over 0289h at 1000h.
// Without a match the offset is 0, though the segment is still recorded.
INSTANTIATE_TEST_SUITE_P(
    Versions, DosFactsTest,
    testing::Values(
        FactsCase{"v5_00", 0x0005, {kPassing}, InDosOffset - 1},
        FactsCase{"v4_00", 0x0004, {kPassing}, InDosOffset - 1},
        FactsCase{"v3_30", 0x1E03, {kPassing}, InDosOffset - 1},
        FactsCase{"v3_10", 0x0A03, {kPassing}, InDosOffset - 1},
        FactsCase{"v3_00_passing", 0x0003, {kPassing}, 0x0289},
        FactsCase{"v2_11_passing", 0x0B02, {kPassing}, 0x0289},
        FactsCase{"v3_00_failing_before_passing", 0x0003,
                  {kNoCompare, kOtherCompare, kNo3E, kNoInt28, kPassing}, 0x0289},
        FactsCase{"v2_11_only_failing", 0x0B02, {kNoCompare, kOtherCompare, kNo3E, kNoInt28}, 0},
        FactsCase{"v3_00_none", 0x0003, {}, 0},
        FactsCase{"v3_00_first_of_two", 0x0003, {IdleLoop(0x0400, 0x0111), kPassing}, 0x0111},
        FactsCase{"v3_00_at_the_bottom", 0x0003, {IdleLoop(7, 0x0123)}, 0x0123},
        FactsCase{"v3_00_at_the_top", 0x0003, {IdleLoop(0xFFFE, 0x0456)}, 0x0456}),
    [](const testing::TestParamInfo<FactsCase>& info) { return std::string(info.param.name); });

}  // namespace
