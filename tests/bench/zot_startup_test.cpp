// ZOT.COM's start-up as the bench sees it: what reaches DOS first, the
// stack it reaches DOS with, and where it finds the critical-error flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench.h"
#include "ld_map.h"
#include "zot_fixture.h"
#include "zot_rig.h"

using namespace bench;
using dosmodel::Linear;

namespace {

class ZotStartup : public zotrig::ZotTest {
 protected:

  struct Run {
    RunResult result;
    uint16_t psp;
    dosmodel::FarPtr critErr;  // ZOT's CriticalErrorFlag: offset word, segment word
  };

  // Runs ZOT on a machine with a mission directory, ESP's upper half seeded
  // with junk.
  Run Start(Bench& b) {
    b.dos().AddFile("C:\\MISSION\\M01.QMF", "mission");
    dosmodel::LoadOptions opt;
    opt.programPath = "C:\\ZOT.COM";
    Regs r = b.LoadCom(image, " C", opt);
    r.esp = 0x5A5A0000u | r.sp();
    b.SetRegs(r);
    Run run;
    run.psp = r.cs;
    run.result = b.Run(50'000'000);
    const uint32_t at = Linear(run.psp, uint16_t(map.Offset("CriticalErrorFlag")));
    run.critErr = {b.dos().Peek16(at), b.dos().Peek16(at + 2)};
    return run;
  }

  static Config Dos(uint8_t major, uint8_t minor) {
    Config c;
    c.dos.versionMajor = major;
    c.dos.versionMinor = minor;
    return c;
  }
};

TEST_F(ZotStartup, FirstRequestsStackAndKeptSize) {
  Bench b(Dos(5, 0));
  Run run = Start(b);
  ASSERT_TRUE(run.result.stop == Stop::Kept || run.result.stop == Stop::Exited)
      << StopName(run.result.stop) << " " << run.result.error;
  const auto& a = b.arrivals();
  ASSERT_GE(a.size(), 3u);
  EXPECT_EQ(a[0].function(), 0x30);
  EXPECT_EQ(a[1].function(), 0x34);
  EXPECT_EQ(a[2].function(), 0x4A);
  EXPECT_EQ(a[2].in.es, run.psp);
  // The installer run takes the whole segment for its image and text store;
  // what stays resident is the PSP up to the kept texts past the private
  // stack, as the copy records it.
  EXPECT_EQ(a[2].in.ebx & 0xFFFF, 0x1000u);
  EXPECT_FALSE(a[2].out.carry());
  EXPECT_EQ(a[0].in.esp >> 16, 0u) << std::hex << a[0].in.esp;
  for (const DosArrival& x : a) EXPECT_EQ(x.in.esp >> 16, 0u) << "function " << int(x.function());
  if (run.result.stop == Stop::Kept) {
    EXPECT_EQ(run.result.paragraphs, b.dos().Peek16(Linear(run.psp, uint16_t(map.Offset("KeptSize")))));
    EXPECT_GT(run.result.paragraphs * 16u, map.Offset("ResidentTexts"));
  }
}

TEST_F(ZotStartup, CriticalErrorFlagAddress) {
  struct Case {
    const char* name;
    uint8_t major, minor;
    int plantAt;        // offset of a candidate in DOS's segment, -1 for none
    uint16_t flagOff;   // what the candidate names
  } cases[] = {
      {"DOS 5.0", 5, 0, -1, 0},
      {"DOS 3.10", 3, 10, 0x0A00, 0x0B21},  // the candidate must not matter
      {"DOS 3.0 with a candidate", 3, 0, 0x0A00, 0x0B21},
      {"DOS 3.0 without", 3, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(Dos(c.major, c.minor));
    if (c.plantAt >= 0) {
      // A near miss first: INT 28h without the CMP before it.
      b.dos().PlantDos(uint16_t(c.plantAt - 0x40), {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xCD, 0x28});
      b.dos().PlantCritErrCandidate(uint16_t(c.plantAt), c.flagOff);
    }
    Run run = Start(b);
    ASSERT_NE(run.result.stop, Stop::Fault) << run.result.error;
    ASSERT_GE(b.DosFunctions().size(), 2u);
    const uint16_t inDos = b.dos().InDosAddress().off;
    if (c.major > 3 || c.minor >= 10) {
      EXPECT_EQ(run.critErr.off, inDos - 1);
      EXPECT_EQ(run.critErr.seg, b.dos().DosSegment());
    } else if (c.plantAt >= 0) {
      EXPECT_EQ(run.critErr.off, c.flagOff);
      EXPECT_EQ(run.critErr.seg, b.dos().DosSegment());
    } else {
      EXPECT_EQ(run.critErr.off, 0);
    }
  }
}

// The one line it prints is the one the manual's list of messages quotes.
TEST_F(ZotStartup, OlderProcessorIsTurnedAway) {
  std::ifstream in(ZOT_MANUAL_PATH, std::ios::binary);
  ASSERT_TRUE(in) << ZOT_MANUAL_PATH << " missing: run make";
  const std::string manual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (Persona p : {Persona::I8086, Persona::I286}) {
    SCOPED_TRACE(int(p));
    Bench b;
    b.SetPersona(p, 100);
    Run run = Start(b);
    ASSERT_EQ(run.result.stop, Stop::Exited) << run.result.error;
    EXPECT_EQ(run.result.code, 4);
    EXPECT_EQ(b.DosFunctions(), (std::vector<uint8_t>{0x40, 0x4C}));
    const std::string out = b.dos().Stdout();
    EXPECT_NE(out.find("386"), std::string::npos) << out;
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    const std::string line = out.substr(0, out.size() - 2);
    EXPECT_EQ(line.find('\n'), std::string::npos) << out;
    EXPECT_NE(manual.find("\n  " + line + "\n"), std::string::npos) << "the manual does not quote: " << line;
  }
}

// DOS gives ZOT the largest free block; when that is small (LH into a small
// upper memory block) the text store is what the block leaves past the
// image. A block too small for the image and the small store a removal
// needs is turned away before anything is written past it (exit code 3);
// an install asks for a store of 2 KB, and says so after the count.
TEST_F(ZotStartup, TheStoreIsWhatTheBlockLeaves) {
  std::ifstream in(ZOT_MANUAL_PATH, std::ios::binary);
  ASSERT_TRUE(in) << ZOT_MANUAL_PATH << " missing: run make";
  const std::string manual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const uint32_t needed = (map.Offset("ImageEnd") + 15) / 16;
  const uint32_t installs = (map.Offset("TextStore") + 2048 + 15) / 16;
  enum Outcome { kTurnedAway, kNoRoomToInstall, kInstalls };
  struct Case {
    uint16_t block;  // paragraphs the program gets
    Outcome outcome;
  } cases[] = {{uint16_t(needed - 1), kTurnedAway}, {uint16_t(needed), kNoRoomToInstall},
               {uint16_t(installs - 1), kNoRoomToInstall}, {uint16_t(installs), kInstalls},
               {0x0900, kInstalls}, {0x2000, kInstalls}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block of " << c.block << " paragraphs");
    Config cfg;
    cfg.dos.topOfMemory = zotrig::TopOfMemoryFor(image, c.block);
    Bench b(cfg);
    for (int i = 1; i <= 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
      b.dos().AddFile(std::string("C:\\MISSION\\") + name, "x");
    }
    dosmodel::LoadOptions opt;
    opt.programPath = "C:\\ZOT.COM";
    Regs r = b.LoadCom(image, " C", opt);
    const uint16_t psp = r.cs;
    ASSERT_EQ(b.dos().Peek16(Linear(psp, 2)), uint16_t(psp + c.block)) << "the model's block";
    const std::vector<uint8_t> past(b.mem() + Linear(uint16_t(psp + c.block), 0),
                                    b.mem() + Linear(uint16_t(psp + c.block), 0) + 0x10000);
    RunResult res = b.Run(200'000'000);
    const std::string out = b.dos().Stdout();
    if (c.outcome != kInstalls) {
      ASSERT_EQ(res.stop, Stop::Exited) << res.error;
      EXPECT_EQ(res.code, 3);
      if (c.outcome == kTurnedAway) {
        EXPECT_EQ(b.DosFunctions(), (std::vector<uint8_t>{0x40, 0x4C}));
        EXPECT_EQ(out, "ZOT needs more free memory.\r\n");
      } else {
        const std::string tail = " 1000  found in C:\\MISSION\\*.*\r\nZOT needs more free memory.\r\n";
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), tail.size())), tail) << out;
      }
      EXPECT_NE(manual.find("\n  ZOT needs more free memory.\n"), std::string::npos) << "the manual does not quote it";
      EXPECT_TRUE(std::equal(past.begin(), past.end(), b.mem() + Linear(uint16_t(psp + c.block), 0)))
          << "written past the block";
      continue;
    }
    ASSERT_EQ(res.stop, Stop::Kept) << StopName(res.stop) << " " << res.error << "\n" << out;
    const uint16_t kept = b.dos().Peek16(Linear(psp, uint16_t(map.Offset("FileCount"))));
    const uint32_t store = std::min<uint32_t>(uint32_t(c.block) * 16, 0xFFF0) - map.Offset("TextStore");
    // The names with their slots; and their index (13,050 bytes for these)
    // too when the block ends memory, so that DOS has no block for it.
    const bool spare = c.block > 0x1000;
    if (uint32_t(store) >= 1000 * 18 + 2 + 300 + (spare ? 0 : 13100)) {
      EXPECT_EQ(kept, 1000);
      EXPECT_EQ(out.find("Warning -> only"), std::string::npos) << out;
    } else {
      EXPECT_LT(kept, 1000);
      EXPECT_GT(kept, 0);
      EXPECT_NE(out.find("Warning -> only " + std::to_string(kept) + " names kept, the rest are ignored\r\n"),
                std::string::npos)
          << out;
    }
    // What it says it keeps is served: the first and the last name kept
    // reach DOS on C:, the next one as the caller wrote it.
    auto opened = [&](int i) {
      char path[32];
      std::snprintf(path, sizeof path, "E:\\MISSION\\MISS%04d.QMF", i);
      Bench::Snippet sn;
      sn.code = {0xB4, 0x3D, 0xCD, 0x21};  // mov ah,3Dh; int 21h
      sn.data.assign(path, path + std::strlen(path) + 1);
      sn.seed = [](Regs& r) { r.set_dx(0x0800); };
      Bench::ClientRun cr = b.RunSnippet(sn, 10'000'000);
      EXPECT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      for (const DosArrival& a : cr.arrivals)
        if (a.function() == 0x3D) return b.dos().PeekAsciz(Linear(uint16_t(a.in.ds), uint16_t(a.in.edx)));
      return std::string();
    };
    EXPECT_EQ(opened(1), "C:\\MISSION\\MISS0001.QMF");
    char last[32], next[32];
    std::snprintf(last, sizeof last, "C:\\MISSION\\MISS%04d.QMF", kept);
    std::snprintf(next, sizeof next, "E:\\MISSION\\MISS%04d.QMF", kept + 1);
    EXPECT_EQ(opened(kept), last);
    if (kept < 1000) EXPECT_EQ(opened(kept + 1), next);
  }
}

}  // namespace
