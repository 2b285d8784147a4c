// The drives ZOT C serves, on the bench: what the CD-ROM extensions answer
// on INT 2Fh (nothing, no CD, one, two, the install drive among them), and
// the guards that keep ZOT from asking (a vector of 0000:0000, DOS 2). For
// each, the INT 2Fh requests the install made, the resident drive mask,
// and opens of the served form and forms near it on every drive letter,
// judged against the rule (tests/property/served_paths.h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "../property/served_paths.h"
#include "zot_fixture.h"
#include "zot_rig.h"

using namespace bench;
using namespace zotrig;
using dosmodel::FarPtr;
using dosmodel::Linear;

namespace {

struct Case {
  const char* name;
  bool extensions;            // the CD-ROM extensions answer on INT 2Fh
  std::vector<uint8_t> cds;   // their CD-ROM drives, 0 = A:
  char drive = 'C';           // ZOT's argument: the install drive
  uint8_t major = 5, minor = 0;
  bool vector = true;         // INT 2Fh's vector set (else 0000:0000)
  // The INT 2Fh requests the install makes: AX and CX of each.
  std::vector<std::pair<uint16_t, uint16_t>> asked;
};

std::string Letters(const std::vector<uint8_t>& drives) {
  std::string s;
  for (uint8_t d : drives) s += char('A' + d);
  return s;
}

using ZotDrives = ZotTest;

TEST_F(ZotDrives, OpensAreServedOnTheDrivesTheExtensionsName) {
  const Case cases[] = {
      {"no extensions: a bare IRET", false, {4}, 'C', 5, 0, true, {{0x1500, 0}}},
      {"extensions with no CD", true, {}, 'C', 5, 0, true, {{0x1500, 0}}},
      {"one CD, E:", true, {4}, 'C', 5, 0, true, {{0x1500, 0}, {0x150B, 4}}},
      {"two CDs, E: and F:", true, {4, 5}, 'C', 5, 0, true, {{0x1500, 0}, {0x150B, 4}, {0x150B, 5}}},
      {"two CDs apart, D: and G:", true, {3, 6}, 'C', 5, 0, true,
       {{0x1500, 0}, {0x150B, 3}, {0x150B, 4}, {0x150B, 5}, {0x150B, 6}}},
      {"two CDs, installed on E:", true, {4, 5}, 'E', 5, 0, true, {{0x1500, 0}, {0x150B, 4}, {0x150B, 5}}},
      {"vector 0000:0000 under DOS 5.0", true, {4}, 'C', 5, 0, false, {}},
      {"DOS 2.11 with the extensions", true, {4}, 'C', 2, 11, true, {}},
  };
  const std::unordered_set<std::string> kept = {"M01.QMF", "LEVEL10.BRF"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = DosConfig(c.major, c.minor);
    cfg.pitClocksPerInstr = 64;  // short tones
    cfg.dos.cdromExtensions = c.extensions;
    cfg.dos.cdromDrives = c.cds;
    Bench b(cfg);
    if (!c.vector) b.dos().SetVector(0x2F, {0, 0});
    const FarPtr vector2F = b.dos().Vector(0x2F);
    const std::string dir = std::string(1, c.drive) + ":\\MISSION\\";
    b.dos().AddFile(dir + "M01.QMF", "x");
    b.dos().AddFile(dir + "LEVEL10.BRF", "x");
    Zot z = Install(b, map, image, std::string(" ") + c.drive);
    ASSERT_EQ(z.install.stop, Stop::Kept) << StopName(z.install.stop) << " " << z.install.error;

    // What the install asked on INT 2Fh, always with BX cleared, and what
    // reached the model's stub; ZOT leaves the vector alone.
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    for (const dosmodel::MultiplexRecord& m : b.dos().MultiplexCalls()) {
      asked.push_back({m.ax, m.cx});
      EXPECT_EQ(m.bx, 0) << "BX cleared before " << std::hex << m.ax;
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(b.multiplexArrivals().size(), c.asked.size());
    if (c.asked.empty()) EXPECT_EQ(FirstInt(b.interrupts(), 0x2F), nullptr) << "INT 2Fh never executed";
    EXPECT_EQ(b.dos().Vector(0x2F), vector2F);

    // The drives served, as the rule states them and as the resident mask.
    const bool believed = c.extensions && c.vector && c.major >= 3;
    const std::string served = servedpaths::ServedLetters(believed ? Letters(c.cds) : "", c.drive);
    uint32_t mask = 0;
    for (char l : served) mask |= 1u << (l - 'A');
    ASSERT_TRUE(map.Find("ServedDrives")) << "no ServedDrives in the map";
    EXPECT_EQ(b.dos().Peek32(z.At("ServedDrives")), mask) << served;

    // Every letter, in the served form and near it; nothing asks INT 2Fh
    // again.
    static const char* const kForms[] = {"%:\\MISSION\\M01.QMF", "%:\\mission\\level10.brf", "%:/MISSION/M01.QMF",
                                         "%:\\MISSION\\NOTKEPT.QMF", "%:\\MISSION\\M01.QMF.", "%:MISSION\\M01.QMF",
                                         "%:\\CLASSIC\\M01.QMF"};
    int redirected = 0;
    for (char x = 'A'; x <= 'Z'; ++x) {
      for (char letter : {x, char(x + 0x20)}) {
        for (const char* form : kForms) {
          if (letter != x && form != kForms[0]) continue;  // a lower-case letter for the plain form only
          std::string path = form;
          path[0] = letter;
          const bool want = servedpaths::ServedByRule(path, "MISSION", kept, served);
          uint16_t psp = 0;
          b.ClearObservations();
          Bench::ClientRun cr = z.Open(path, &psp);
          ASSERT_EQ(cr.result.stop, Stop::Returned) << path << ": " << cr.result.error;
          bool toned = false;
          for (const PortAccess& p : b.ports()) toned |= p.out && p.port == 0x61 && (p.value & 3) == 3;
          EXPECT_EQ(b.dos().PeekAsciz(Linear(psp, 0x800)), want ? c.drive + path.substr(1) : path);
          EXPECT_EQ(toned, want) << path;
          EXPECT_TRUE(cr.multiplex.empty()) << path;
          redirected += want;
        }
      }
    }
    // The served letters, each in upper and lower case, the forms in lower
    // case and with '/'.
    EXPECT_EQ(redirected, int(served.size()) * 4);
  }
}

}  // namespace
