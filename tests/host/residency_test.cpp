// Finding a resident copy over the DOS model's memory chain.
#include <string.h>
#include "installer/installer.h"
#include "installer/messages.h"
#include "installer/startup.h"
#include "resident/layout.h"
#include "model_dos.h"
#include "resident/residency.h"
#include "resident/signature.h"
#include "support.h"
#include "text/memaccess.h"

namespace {
using namespace zt;

constexpr uint16_t UmbStart = 0xC000;

// How a copy's memory looks in a case.
enum class Copy {
    Resident,       // the signature, its data segment, owning its block
    Freed,          // block given back to DOS (owner 0)
    OtherOwner,     // block owned by another process
    OtherPsp,       // the copy recorded another PSP
    OtherSize,      // the block is not the size the copy kept
    PlainTitle,     // the title without the inverted first word
    FifteenBytes,   // the 16th byte differs
};

struct FindCase {
    const char* name;
    std::vector<Copy> copies;  // in conventional memory, from the block after the program's
    int expected;              // index of the copy found, -1 for none
    bool selfSigned = false;   // the running program's own block carries a signature
};

class ResidencyTest : public HostTest {
protected:
    std::unique_ptr<ModelDos> dos;

    void Boot(dosmodel::Config config) {
        dos.reset();
        dos = std::make_unique<ModelDos>(config);
        InitTextStore(zt::TestStoreSize);
        SetPeekSegment();
        PspSegment = Host::ProgramSegment;
        RecordDosFacts();
        AssignText(ProgramTitle, LIT(ZOT_TITLE));
        (*dos)->ClearObservations();
    }
    // The shell, a DOS block up to the program, the program at
    // ProgramSegment, then one 64 KiB block per copy. Returns their segments.
    std::vector<uint16_t> Lay(size_t copies) {
        const uint16_t first = (*dos)->FirstMcb();
        std::vector<dosmodel::BlockSpec> blocks = {
            {uint16_t(first + 1), 0x10, "COMMAND"},
            {dosmodel::kOwnerDos, uint16_t(Host::ProgramSegment - 1 - (first + 0x11) - 1), "SD"},
            {Host::ProgramSegment, 0x1000, "ZOT"},
        };
        for (size_t i = 0; i < copies; ++i) blocks.push_back({0, 0x1000, "ZOT"});
        std::vector<uint16_t> segs = (*dos)->PlaceBlocks(blocks);
        EXPECT_EQ(segs[2], Host::ProgramSegment);
        return std::vector<uint16_t>(segs.begin() + 3, segs.end());
    }
    // Writes a copy's signature, data segment and PSP record at `seg` and
    // its block's owner.
    void Plant(uint16_t seg, Copy kind) {
        uint8_t* sig = Linear(seg, uint16_t(SignatureDistance() * 16));
        memcpy(sig, ZOT_TITLE, 16);
        if (kind != Copy::PlainTitle) {
            sig[0] = uint8_t(~sig[0]);
            sig[1] = uint8_t(~sig[1]);
        }
        if (kind == Copy::FifteenBytes) sig[15] ^= 0x20;
        sig[16] = uint8_t(seg);
        sig[17] = uint8_t(seg >> 8);
        uint16_t psp = kind == Copy::OtherPsp ? uint16_t(seg + 0x100) : seg;
        uint8_t* record = Linear(seg, SegOffset(&PspSegment));
        record[0] = uint8_t(psp);
        record[1] = uint8_t(psp >> 8);
        uint16_t kept = (*dos)->ReadMcb(uint16_t(seg - 1)).size;
        if (kind == Copy::OtherSize) kept = uint16_t(kept - 0x10);
        uint8_t* size = Linear(seg, SegOffset(&KeptSize));
        size[0] = uint8_t(kept);
        size[1] = uint8_t(kept >> 8);
        uint16_t owner = kind == Copy::Freed ? 0 : kind == Copy::OtherOwner ? uint16_t((*dos)->FirstMcb() + 1) : seg;
        uint8_t* mcb = Linear(uint16_t(seg - 1), 0);
        mcb[1] = uint8_t(owner);
        mcb[2] = uint8_t(owner >> 8);
    }
    std::vector<uint16_t> UmbCalls() {
        std::vector<uint16_t> calls;
        for (const auto& c : (*dos)->Calls())
            if (c.ax >> 8 == 0x58) calls.push_back(uint16_t(c.ax == 0x5803 ? 0x5800 | c.bx : c.ax));
        return calls;
    }
};

class FindCopyTest : public ResidencyTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindCopyTest, FindsTheFirstCopyThatIsStillItsOwn) {
    const FindCase& c = GetParam();
    Boot({});
    std::vector<uint16_t> segs = Lay(c.copies.size());
    for (size_t i = 0; i < c.copies.size(); ++i) Plant(segs[i], c.copies[i]);
    if (c.selfSigned) Plant(Host::ProgramSegment, Copy::Resident);

    EXPECT_EQ(FindResidentCopy(ProgramTitle), c.expected < 0 ? 0 : segs[size_t(c.expected)]);
    EXPECT_EQ(Str(ProgramTitle), ZOT_TITLE) << "the title is given back as it was";
    EXPECT_FALSE((*dos)->UmbLinked());
}

INSTANTIATE_TEST_SUITE_P(
    Chains, FindCopyTest,
    testing::Values(
        FindCase{"none", {}, -1},
        FindCase{"resident", {Copy::Resident}, 0},
        FindCase{"freed", {Copy::Freed}, -1},
        FindCase{"owned_by_another_process", {Copy::OtherOwner}, -1},
        FindCase{"recorded_another_psp", {Copy::OtherPsp}, -1},
        FindCase{"block_not_the_size_kept", {Copy::OtherSize}, -1},
        FindCase{"plain_title", {Copy::PlainTitle}, -1},
        FindCase{"fifteen_bytes_match", {Copy::FifteenBytes}, -1},
        FindCase{"after_ones_that_do_not_count",
                 {Copy::Freed, Copy::OtherOwner, Copy::OtherPsp, Copy::OtherSize, Copy::PlainTitle,
                  Copy::Resident},
                 5},
        FindCase{"first_of_two", {Copy::Resident, Copy::Resident}, 0},
        FindCase{"not_itself", {}, -1, true},
        FindCase{"past_itself", {Copy::Resident}, 0, true}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// A copy loaded high is in the chain only while upper memory is linked in:
// from DOS 5 on the walk links it for its duration and restores the link.
TEST_F(ResidencyTest, LinksUpperMemoryForTheWalkFromDos5) {
    struct Case {
        uint8_t major, minor;
        bool linked;
        bool found;
        std::vector<uint16_t> calls;  // 58h requests, 5803h shown as 58 + BL
    } cases[] = {
        {5, 0, false, true, {0x5802, 0x5801, 0x5800}},
        {5, 0, true, true, {0x5802, 0x5801, 0x5801}},
        {6, 22, false, true, {0x5802, 0x5801, 0x5800}},
        {3, 30, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor) << (c.linked ? " linked" : ""));
        dosmodel::Config config;
        config.versionMajor = c.major;
        config.versionMinor = c.minor;
        config.umbs = {{UmbStart, 0x2000}};
        config.umbLinked = c.linked;
        Boot(config);
        Lay(0);
        (*dos)->WriteMcb(UmbStart, 'M', UmbStart + 1, 0x1000, "ZOT");
        (*dos)->WriteMcb(UmbStart + 0x1001, 'Z', 0, 0x2000 - 0x1001 - 1);
        Plant(UmbStart + 1, Copy::Resident);

        EXPECT_EQ(FindResidentCopy(ProgramTitle), c.found ? UmbStart + 1 : 0);
        EXPECT_EQ(UmbCalls(), c.calls);
        EXPECT_EQ((*dos)->UmbLinked(), c.linked);
        EXPECT_EQ(Str(ProgramTitle), ZOT_TITLE);
    }
}

// Removal makes the copy's signature unrecognisable before its memory goes
// back to DOS, so that a program later loaded there, whose block may still
// hold the image, is never taken for it. A refused free leaves the copy
// findable for a retry.
TEST_F(ResidencyTest, ARemovedCopyIsNotFoundAgainAndARefusedOneIs) {
    struct Case {
        const char* name;
        bool refuseEnvironment, refuseProgram;
        bool foundAfter;
    } cases[] = {
        {"both freed", false, false, false},
        {"program block refused", false, true, true},
        {"environment refused", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot({});
        // The copy: its environment block, then its program block.
        std::vector<uint16_t> segs = Lay(2);
        const uint16_t env = segs[0], copy = segs[1];
        Plant(copy, Copy::Resident);
        (*dos)->WriteMcb(uint16_t(env - 1), 'M', copy, 0x1000, "ZOT");
        if (c.refuseEnvironment) (*dos)->FailFreeOf(env);
        if (c.refuseProgram) (*dos)->FailFreeOf(copy);
        const std::vector<uint8_t> image(Linear(copy, 0), Linear(copy, 0) + 0x10000);

        uint16_t found = FindResidentCopy(ProgramTitle);
        ASSERT_EQ(found, copy);
        EXPECT_EQ(ReleaseResident(found), c.foundAfter ? 0 : -1);
        EXPECT_EQ(FindResidentCopy(ProgramTitle), c.foundAfter ? copy : 0);
        // Nothing of the image changes but the signature's first word: back
        // to plain text after a whole release, stored again after a refusal.
        const uint16_t at = uint16_t(SegOffset(&Signature));
        for (uint32_t i = 0; i < image.size(); ++i) {
            if (i == at || i == at + 1u) continue;
            ASSERT_EQ(*Linear(copy, uint16_t(i)), image[i]) << i;
        }
        EXPECT_EQ(*Linear(copy, at) == image[at], c.foundAfter);
        if (c.foundAfter) {
            (*dos)->ClearFreeFailures();
            EXPECT_EQ(ReleaseResident(found), -1) << "the retry";
            EXPECT_EQ(FindResidentCopy(ProgramTitle), 0);
        }

        // A program loaded where the copy was, in a block of the kept size
        // that still holds the image.
        (*dos)->WriteMcb(uint16_t(copy - 1), 'M', copy, 0x1000, "RUN");
        EXPECT_EQ(FindResidentCopy(ProgramTitle), 0);
        EXPECT_EQ(Str(ProgramTitle), ZOT_TITLE);
    }
}

TEST_F(ResidencyTest, AChainThatPointsBackEndsTheWalk) {
    Boot({});
    std::vector<uint16_t> segs = Lay(2);
    Plant(segs[1], Copy::Resident);
    // The first copy's block claims to run past the top of memory: its
    // successor would lie below it.
    (*dos)->WriteMcb(uint16_t(segs[0] - 1), 'M', segs[0], 0xFFFF);
    EXPECT_EQ(FindResidentCopy(ProgramTitle), 0);
    EXPECT_EQ(Str(ProgramTitle), ZOT_TITLE);
}

}  // namespace
