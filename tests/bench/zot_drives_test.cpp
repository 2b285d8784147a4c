// The drives ZOT C serves, on the bench: what the INT 2Fh chain answers
// (nothing, the CD-ROM extensions with no CD, one, two, the install drive
// among them; another program's own answer to 1500h, 150Bh never answered,
// 1500h's first letter past the CD, DF left set), and the guards that keep
// ZOT from asking (a vector of 0000:0000, DOS 2). For each, the INT 2Fh
// requests the install made, the resident drive mask, and opens of the
// served form and forms near it on every drive letter, judged against the
// rule (tests/property/served_paths.h).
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

// The fall-back: every letter but A:, B: and the install drive C:.
const char* const kAllButFloppies = "DEFGHIJKLMNOPQRSTUVWXYZ";

// What the INT 2Fh chain does besides the extensions' own answers.
enum Chain : unsigned {
  kPlain = 0,
  kOther1500 = 1,   // another program answers 1500h: AX=FFFFh, BX as it came
  kNo150B = 2,      // 150Bh never answered
  kFirstPast = 4,   // 1500h's first letter one past the CD
  kDirection = 8,   // AH=15h calls come back with DF set
};

// The INT 2Fh requests of an install (AX, CX): 150Bh for A: to Z:, then
// 1500h when none is a CD.
enum class Asked { kNone, kEvery150B, kThen1500 };

struct Case {
  const char* name;
  bool extensions;            // the CD-ROM extensions answer on INT 2Fh
  std::vector<uint8_t> cds;   // their CD-ROM drives, 0 = A:
  unsigned chain;             // Chain bits
  const char* served;         // the letters served
  Asked asked;
  char drive = 'C';           // ZOT's argument: the install drive
  uint8_t major = 5, minor = 0;
  bool vector = true;         // INT 2Fh's vector set (else 0000:0000)
};

std::vector<std::pair<uint16_t, uint16_t>> Requests(Asked asked) {
  std::vector<std::pair<uint16_t, uint16_t>> r;
  if (asked == Asked::kNone) return r;
  for (uint16_t d = 0; d < 26; ++d) r.push_back({0x150B, d});
  if (asked == Asked::kThen1500) r.push_back({0x1500, 0});
  return r;
}

using ZotDrives = ZotTest;

TEST_F(ZotDrives, OpensAreServedOnTheDrivesTheExtensionsName) {
  const Case cases[] = {
      {"no extensions: a bare IRET", false, {4}, kPlain, kAllButFloppies, Asked::kThen1500},
      {"extensions with no CD", true, {}, kPlain, kAllButFloppies, Asked::kThen1500},
      {"one CD, E:", true, {4}, kPlain, "E", Asked::kEvery150B},
      {"two CDs, E: and F:", true, {4, 5}, kPlain, "EF", Asked::kEvery150B},
      {"two CDs apart, D: and G:", true, {3, 6}, kPlain, "DG", Asked::kEvery150B},
      {"CDs at D: and F:, E: not one", true, {3, 5}, kPlain, "DF", Asked::kEvery150B},
      {"two CDs, installed on E:", true, {4, 5}, kPlain, "F", Asked::kEvery150B, 'E'},
      {"another program answers 1500h", true, {4}, kOther1500, "E", Asked::kEvery150B},
      {"150Bh unanswered, one CD", true, {4}, kNo150B, "E", Asked::kThen1500},
      {"150Bh unanswered, two CDs", true, {4, 5}, kNo150B, "EF", Asked::kThen1500},
      {"1500h's first letter past the CD", true, {4}, kFirstPast, "E", Asked::kEvery150B},
      {"another program takes every AH=15h call", true, {4}, kOther1500 | kNo150B, kAllButFloppies,
       Asked::kThen1500},
      {"DF left set, CDs at D: and F:", true, {3, 5}, kDirection, "DF", Asked::kEvery150B},
      {"DF left set, 150Bh unanswered", true, {4}, kDirection | kNo150B, "E", Asked::kThen1500},
      {"DF left set, no CD", true, {}, kDirection, kAllButFloppies, Asked::kThen1500},
      {"vector 0000:0000 under DOS 5.0", true, {4}, kPlain, kAllButFloppies, Asked::kNone, 'C', 5, 0, false},
      {"DOS 2.11 with the extensions", true, {4}, kPlain, kAllButFloppies, Asked::kNone, 'C', 2, 11},
  };
  const std::unordered_set<std::string> kept = {"M01.QMF", "LEVEL10.BRF"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = DosConfig(c.major, c.minor);
    cfg.pitClocksPerInstr = 64;  // short tones
    cfg.dos.cdromExtensions = c.extensions;
    cfg.dos.cdromDrives = c.cds;
    cfg.dos.otherAnswers1500 = c.chain & kOther1500;
    cfg.dos.drops150B = c.chain & kNo150B;
    cfg.dos.firstLetterPast = c.chain & kFirstPast ? 1 : 0;
    cfg.dos.leavesDirection = c.chain & kDirection;
    Bench b(cfg);
    if (!c.vector) b.dos().SetVector(0x2F, {0, 0});
    const FarPtr vector2F = b.dos().Vector(0x2F);
    const std::string dir = std::string(1, c.drive) + ":\\MISSION\\";
    b.dos().AddFile(dir + "M01.QMF", "x");
    b.dos().AddFile(dir + "LEVEL10.BRF", "x");
    Zot z = Install(b, map, image, std::string(" ") + c.drive);
    ASSERT_EQ(z.install.stop, Stop::Kept) << StopName(z.install.stop) << " " << z.install.error << "\n"
                                          << b.dos().Stdout();
    EXPECT_EQ(z.install.code, 0);

    // What the install asked on INT 2Fh, always with BX cleared, and what
    // reached the model's stub; ZOT leaves the vector alone.
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    for (const dosmodel::MultiplexRecord& m : b.dos().MultiplexCalls()) {
      asked.push_back({m.ax, m.cx});
      EXPECT_EQ(m.bx, 0) << "BX cleared before " << std::hex << m.ax;
    }
    const auto requests = Requests(c.asked);
    EXPECT_EQ(asked, requests);
    EXPECT_EQ(b.multiplexArrivals().size(), requests.size());
    if (requests.empty()) EXPECT_EQ(FirstInt(b.interrupts(), 0x2F), nullptr) << "INT 2Fh never executed";
    EXPECT_EQ(b.dos().Vector(0x2F), vector2F);

    // The no-CD lines with the fall-back, and only there.
    const std::string served = c.served;
    EXPECT_EQ(b.dos().Stdout().find("Warning -> no CD-ROM drive found") != std::string::npos,
              served == kAllButFloppies)
        << b.dos().Stdout();

    // The drives served, as the resident mask.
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
