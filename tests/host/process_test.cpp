// The current-process calls: under DOS 2 DOS's critical-error flag is raised
// for the length of each call and back to its value afterwards; under DOS 3
// and later, or with no flag found, the calls are plain and DOS's memory is
// left alone.
#include "installer/startup.h"
#include "resident/residency.h"
#include "support.h"

namespace {
using namespace zt;

constexpr uint16_t DosSegment = 0x0070;
constexpr uint16_t FlagOffset = 0x0321;

struct ProcessCase {
    const char* name;
    uint16_t version;       // as 30h returns it: AL major, AH minor
    uint16_t flagOffset;    // as start-up recorded it; 0: not found
    bool raised;            // the flag reads one more during the call
};

class ProcessTest : public HostTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ProcessTest, RaisesTheCriticalErrorFlagOnlyUnderDos2) {
    const ProcessCase& c = GetParam();
    DosVersion = c.version;
    CriticalErrorFlag = FarAddress{c.flagOffset, DosSegment};
    uint8_t* flag = Linear(DosSegment, FlagOffset);
    *flag = 0x05;

    std::vector<uint8_t> seen;
    uint16_t current = 0x1234;
    Host::SetInt21Handler([&](Host::Registers& r) {
        seen.push_back(*flag);
        if (r.ax >> 8 == 0x51) r.bx = current;
        if (r.ax >> 8 == 0x50) current = r.bx;
    });

    EXPECT_EQ(GetCurrentProcess(), 0x1234);
    SetCurrentProcess(0x2345);
    EXPECT_EQ(current, 0x2345);

    const uint8_t during = c.raised ? 0x06 : 0x05;
    EXPECT_EQ(seen, (std::vector<uint8_t>{during, during}));
    EXPECT_EQ(*flag, 0x05);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ProcessTest,
    ::testing::Values(ProcessCase{"Dos2_11", 0x0B02, FlagOffset, true},
                      ProcessCase{"Dos2_11NoFlag", 0x0B02, 0, false},
                      ProcessCase{"Dos3_0", 0x0003, FlagOffset, false},
                      ProcessCase{"Dos5_0", 0x0005, FlagOffset, false}),
    [](const ::testing::TestParamInfo<ProcessCase>& i) { return std::string(i.param.name); });

}  // namespace
