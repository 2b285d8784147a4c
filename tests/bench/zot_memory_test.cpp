// ZOT's memory on the bench.
//
// ZOT C with little memory: the program's block ends memory, so that DOS
// has no block for the name index and it takes its bytes from the store's
// free room. A sweep of block sizes, four paragraphs apart: the number of
// names kept never falls as memory grows, and every name the count says is
// kept is served while the next one is not.
//
// The copy of the environment DOS makes for the run is given back before
// ZOT goes resident, only while it is ZOT's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zot_fixture.h"
#include "zot_rig.h"
#include "dos_model.h"

using namespace bench;
using namespace zotrig;

namespace {

struct SweepCase {
  const char* name;
  const char* format;  // a name of the length, from its number
};

class MemorySweep : public ZotTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(MemorySweep, MoreMemoryNeverKeepsFewerNames) {
  constexpr int kNames = 320;
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, GetParam().format, i);
    names.push_back(n);
  }
  // From the smallest block an install takes (its image and a store of
  // 2 KB) until every name is kept.
  const uint16_t first = uint16_t((map.Offset("TextStore") + 2048 + 15) / 16);
  uint16_t before = 0;
  int steps = 0, counts = 0;
  for (uint16_t block = first; before < kNames; block = uint16_t(block + 4), ++steps) {
    SCOPED_TRACE(testing::Message() << std::hex << block << "h paragraphs");
    ASSERT_LT(block, 0x1000) << "never all " << kNames << " names";
    Config cfg = DosConfig(5, 0);
    cfg.dos.topOfMemory = TopOfMemoryFor(image, block);
    cfg.pitClocksPerInstr = 64;  // short tones
    Bench b(cfg);
    for (const std::string& n : names) b.dos().AddFile("C:\\MISSION\\" + n, "x");
    Zot z = Install(b, map, image);
    ASSERT_EQ(z.install.stop, Stop::Kept) << StopName(z.install.stop) << " " << z.install.error << "\n"
                                          << b.dos().Stdout();
    const uint16_t kept = z.Word("FileCount");
    ASSERT_GE(kept, before) << "more memory, fewer names";
    ASSERT_GT(kept, 0);
    counts += kept != before;
    before = kept;
    if (kept < kNames) {
      EXPECT_NE(b.dos().Stdout().find("Warning -> only " + std::to_string(kept) + " names kept"), std::string::npos)
          << b.dos().Stdout();
    }
    auto served = [&](const std::string& n) {
      uint16_t psp = 0;
      Bench::ClientRun cr = z.Open("E:\\MISSION\\" + n, &psp);
      EXPECT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      return b.dos().Peek8(Linear(psp, 0x800)) == 'C';
    };
    // Every kept name at every eighth block, the last ones at each.
    for (int k = steps % 8 == 0 ? 0 : kept - 2; k < kept; ++k)
      if (k >= 0) ASSERT_TRUE(served(names[size_t(k)])) << "kept name " << k + 1 << " of " << kept;
    if (kept < kNames) EXPECT_FALSE(served(names[kept])) << "the first name left out: " << names[kept];
  }
  std::printf("[ figures ] %s: %d blocks from %04Xh, %d counts, all %d kept from %04Xh\n", GetParam().name, steps,
              first, counts, kNames, unsigned(first + 4 * (steps - 1)));
  EXPECT_GE(counts, 10) << "the sweep should cross many counts";
}

INSTANTIATE_TEST_SUITE_P(Lengths, MemorySweep,
                         ::testing::Values(SweepCase{"names_of_4", "M%03d"}, SweepCase{"names_of_9", "M%04d.QMF"},
                                           SweepCase{"names_of_12", "MSN%05d.QMF"}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

// The environment block as DOS made it (given back, PSP:2Ch cleared), none
// at all (nothing freed), one another program owns (left alone), and a
// PSP:2Ch naming the PSP itself, ZOT's own program block (left alone). The
// program block is then the one block ZOT keeps, besides an environment
// kept, and /U gives them back.
using Environment = ZotTest;
TEST_F(Environment, IsGivenBackBeforeGoingResidentWhileItIsZotsOwn) {
  enum Env { kOwn, kNone, kOthers, kSelf };
  for (Env env : {kOwn, kNone, kOthers, kSelf}) {
    SCOPED_TRACE(env == kOwn ? "its own" : env == kNone ? "none" : env == kOthers ? "another's" : "the PSP");
    Bench b(DosConfig(5, 0));
    b.dos().AddFile("C:\\MISSION\\M01.QMF", "x");
    dosmodel::LoadOptions opt;
    opt.programPath = "C:\\ZOT.COM";
    Regs r = b.LoadCom(image, " C", opt);
    const uint16_t psp = r.cs, envSeg = b.dos().Peek16(Linear(psp, 0x2C));
    if (env == kNone) b.dos().Poke16(Linear(psp, 0x2C), 0);
    if (env == kOthers) b.dos().Poke16(Linear(uint16_t(envSeg - 1), 1), b.dos().ShellPsp());
    if (env == kSelf) b.dos().Poke16(Linear(psp, 0x2C), psp);
    RunResult res = b.Run(50'000'000);
    ASSERT_EQ(res.stop, Stop::Kept) << StopName(res.stop) << " " << res.error;
    EXPECT_EQ(res.code, 0);

    int frees = 0;
    for (const dosmodel::CallRecord& c : b.dos().Calls())
      frees += c.ax >> 8 == 0x49 && (c.es == envSeg || c.es == psp);
    const uint16_t envOwner = b.dos().ReadMcb(uint16_t(envSeg - 1)).owner;
    int zotBlocks = 0;
    for (const dosmodel::Mcb& m : b.dos().FullChain()) zotBlocks += m.owner == psp;
    if (env == kOwn) {
      EXPECT_EQ(frees, 1);
      EXPECT_EQ(envOwner, dosmodel::kOwnerFree);
      EXPECT_EQ(b.dos().Peek16(Linear(psp, 0x2C)), 0) << "nothing frees it twice";
    } else {
      EXPECT_EQ(frees, 0);
      EXPECT_EQ(envOwner, env == kOthers ? b.dos().ShellPsp() : psp);
    }
    if (env == kSelf) EXPECT_EQ(b.dos().Peek16(Linear(psp, 0x2C)), psp);
    EXPECT_EQ(zotBlocks, env == kNone || env == kSelf ? 2 : 1)
        << "the program block alone, besides an environment kept";

    b.ClearObservations();
    b.dos().ClearObservations();
    Regs u = b.LoadCom(image, " /U", opt);
    (void)u;
    res = b.Run(50'000'000);
    ASSERT_EQ(res.stop, Stop::Exited) << res.error;
    EXPECT_EQ(res.code, 0);
    EXPECT_NE(b.dos().Stdout().find("ZOT removed\r\n"), std::string::npos) << b.dos().Stdout();
    for (const dosmodel::Mcb& m : b.dos().FullChain()) EXPECT_NE(m.owner, psp) << std::hex << m.seg;
    EXPECT_EQ(b.dos().ReadMcb(uint16_t(envSeg - 1)).owner, env == kOthers ? b.dos().ShellPsp() : uint16_t(0));
  }
}

}  // namespace
