// Which drives ZOT serves, in DOSBox: the CD-ROM drives the CD-ROM
// extensions name at `ZOT C` (a folder or an ISO image mounted as a CD, one
// or two of them, DOS 3.0 as DOS 5), else, with no CD mounted or on DOS 2,
// every letter but A:, B: and C:. Never the install drive C:, whose own
// \MISSION opens untouched and without a beep. Every drive holds a
// \MISSION\M01.QMF of its own bytes, so a read shows which drive DOS used.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

// The letters each case opens X:\MISSION\M01.QMF on: mounted or not, no
// drive, a floppy, a hard drive, a CD, DOSBox's own Z:.
const std::string kLetters = "ABCDEFZ";

enum class Drive { kNone, kDisk, kCdrom, kIso };

struct Case {
  const char* what;
  std::optional<std::pair<int, int>> version;  // DOSBox's DOS 5 unless set
  Drive e, f;
  const char* served;  // the letters of kLetters ZOT sends to C:
};

const Case kCases[] = {
    {"one CD drive, a folder", {}, Drive::kCdrom, Drive::kNone, "E"},
    {"one CD drive, an ISO image", {}, Drive::kIso, Drive::kNone, "E"},
    {"DOS 3.0 asks the extensions too", {{3, 0}}, Drive::kCdrom, Drive::kNone, "E"},
    {"two CD drives", {}, Drive::kCdrom, Drive::kIso, "EF"},
    {"no CD drive: every letter but A:, B: and C:", {}, Drive::kDisk, Drive::kNone, "DEFZ"},
    {"DOS 2.11: the extensions are not asked", {{2, 11}}, Drive::kCdrom, Drive::kNone, "DEFZ"},
};

std::string path_on(char letter) { return std::string(1, letter) + ":\\MISSION\\M01.QMF"; }

// Mounts X: as kind, its \MISSION\M01.QMF tagged; kNone leaves X: out.
void add_drive(dosbox::Scenario& s, char letter, Drive kind, const std::string& tag) {
  const dosbox::Files files = dosbox::mission_files({"M01.QMF"}, tag);
  if (kind == Drive::kDisk) s.mount(letter, files);
  if (kind == Drive::kCdrom) s.cdrom(letter, files);
  if (kind == Drive::kIso) s.iso(letter, files);
}

class ZotDrives : public ::testing::TestWithParam<Case> {};

// For each letter: OPENTEST /L's line (served: the path comes back on C:
// and reads C:'s file; else the drive's own file, or ERR where there is
// none), and OPENTIME on each mounted drive: a served open beeps for one
// tick length, any other open does not.
TEST_P(ZotDrives, OnlyTheServedDrivesAreSentToTheInstallDrive) {
  REQUIRE_ZOT_AND_CLIENTS();
  const Case& c = GetParam();
  std::map<char, std::string> own = {{'A', "FD:M01.QMF"}, {'C', "HD:M01.QMF"}, {'D', "HD2:M01.QMF"}};
  if (c.e != Drive::kNone) own['E'] = c.e == Drive::kDisk ? "HD3:M01.QMF" : "CD:M01.QMF";
  if (c.f != Drive::kNone) own['F'] = "CD2:M01.QMF";

  std::string list;
  for (char l : kLetters) list += path_on(l) + "\r\n";
  dosbox::Files hd = dosbox::mission_files({"M01.QMF"}, "HD");
  hd["LETTERS.LST"] = list;
  dosbox::Scenario s;
  s.floppy('A', dosbox::mission_files({"M01.QMF"}, "FD"))
      .mount('C', hd)
      .mount('D', dosbox::mission_files({"M01.QMF"}, "HD2"))
      .start_drive('C');
  add_drive(s, 'E', c.e, c.e == Drive::kDisk ? "HD3" : "CD");
  add_drive(s, 'F', c.f, "CD2");
  if (c.version) s.dos_version(c.version->first, c.version->second);
  s.run("ZOT C").run("OPENTEST /L C:\\LETTERS.LST");
  std::string timed;  // the mounted letters, in the order OPENTIME opens them
  for (char l : kLetters)
    if (own.count(l)) {
      timed += l;
      s.run("OPENTIME 3 1193 55 " + path_on(l));
    }
  s.run("ZOT /U");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  // D:, a hard drive, is served only by the fall-back, which says so.
  const bool fallback = std::string(c.served).find('D') != std::string::npos;
  EXPECT_EQ(r.step(0).out, fallback ? zot_text::no_cd_screen({" 1  found in C:\\MISSION\\*.*"}, 'C')
                                    : screen({" 1  found in C:\\MISSION\\*.*"}))
      << r.describe();
  const auto lines = dosbox::lines_of(r.step(1).out);
  ASSERT_EQ(lines.size(), kLetters.size() + 5) << r.describe();
  for (size_t i = 0; i < kLetters.size(); ++i) {
    const char l = kLetters[i];
    const bool served = std::string(c.served).find(l) != std::string::npos;
    const std::string expected =
        served ? path_on('C') + " HD:M01.QMF" : path_on(l) + " " + (own.count(l) ? own[l] : "ERR");
    EXPECT_EQ(lines[i], expected) << (served ? "served: " : "untouched: ") << l << ":";
  }
  EXPECT_EQ(lines[kLetters.size() + 3], "REGS=OK");
  for (size_t i = 0; i < timed.size(); ++i) {
    const char l = timed[i];
    SCOPED_TRACE(r.step(2 + i).line);
    auto f = dosbox::parse_fields(r.step(2 + i).out);
    EXPECT_EQ(f["OPEN"], "OK") << r.describe();
    if (std::string(c.served).find(l) != std::string::npos) {
      const unsigned long beep = std::stoul(f["BEEP"]);
      EXPECT_GE(beep, 65536ul - 1193) << r.step(2 + i).out;
      EXPECT_LE(beep, 65536ul * 115 / 100 + 1193) << r.step(2 + i).out;
    } else {
      EXPECT_EQ(f["BEEP"], "0") << r.step(2 + i).out;
    }
  }
  EXPECT_EQ(r.step(2 + timed.size()).out, screen({"ZOT removed"})) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, ZotDrives, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p && *p != ':'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The served set is the one taken at ZOT C: with the CD unmounted
// afterwards (the extensions then name no CD drive), E: is still served and
// D: still not, until ZOT /U and ZOT C take it again (the fall-back: both,
// and the no-CD lines say so).
TEST(ZotDrivesTaken, TheServedSetIsTheOneTakenAtInstall) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Files hd = dosbox::mission_files({"M01.QMF"}, "HD");
  hd["DE.LST"] = path_on('D') + "\r\n" + path_on('E') + "\r\n";
  dosbox::Result r = dosbox::Scenario()
                         .mount('C', hd)
                         .mount('D', dosbox::mission_files({"M01.QMF"}, "HD2"))
                         .cdrom('E', dosbox::mission_files({"M01.QMF"}, "CD"))
                         .run("ZOT C")                   // 0
                         .shell("mount -u E")            // 1
                         .run("OPENTEST /L C:\\DE.LST")  // 2
                         .run("ZOT /U")                  // 3
                         .run("ZOT C")                   // 4
                         .run("OPENTEST /L C:\\DE.LST")  // 5
                         .run("ZOT /U")                  // 6
                         .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  EXPECT_EQ(r.step(0).out, screen({" 1  found in C:\\MISSION\\*.*"})) << r.describe();
  const auto kept = dosbox::lines_of(r.step(2).out);
  ASSERT_GE(kept.size(), 2u) << r.describe();
  EXPECT_EQ(kept[0], path_on('D') + " HD2:M01.QMF");
  EXPECT_EQ(kept[1], path_on('C') + " HD:M01.QMF");
  EXPECT_EQ(r.step(4).out, zot_text::no_cd_screen({" 1  found in C:\\MISSION\\*.*"}, 'C')) << r.describe();
  const auto again = dosbox::lines_of(r.step(5).out);
  ASSERT_GE(again.size(), 2u) << r.describe();
  EXPECT_EQ(again[0], path_on('C') + " HD:M01.QMF");
  EXPECT_EQ(again[1], path_on('C') + " HD:M01.QMF");
  EXPECT_EQ(r.step(6).out, screen({"ZOT removed"})) << r.describe();
}

// The CD's own letter, E: the only CD drive, in either case: the error
// line, the help, exit code 1 and nothing resident (the vector as it was,
// E:'s open untouched, ZOT /U finds no copy). ZOT C then installs.
TEST(ZotDrivesCdLetter, TheOnlyCdsLetterIsAnErrorAndLeavesNothingResident) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Result r = dosbox::Scenario()
                         .mount('C', dosbox::mission_files({"M01.QMF"}, "HD"))
                         .cdrom('E', dosbox::mission_files({"M01.QMF"}, "CD"))
                         .run("OPENTEST /V")                    // 0
                         .run("ZOT E")                          // 1
                         .run("ZOT e")                          // 2
                         .run("OPENTEST E:\\MISSION\\M01.QMF")  // 3
                         .run("ZOT /U")                         // 4
                         .run("ZOT C")                          // 5
                         .run("ZOT /U")                         // 6
                         .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  for (size_t step : {1, 2}) {
    SCOPED_TRACE(r.step(step).line);
    EXPECT_EQ(r.step(step).out, zot_text::screen_with_help({zot_text::cd_letter_error("E:")})) << r.describe();
    EXPECT_EQ(r.step(step).exit_code, 1);
  }
  zot_checks::expect_open(r, {3, path_on('E'), "CD:M01.QMF"});
  EXPECT_EQ(zot_checks::int21(r, 3), zot_checks::int21(r, 0)) << "ZOT E left INT 21h hooked";
  EXPECT_EQ(r.step(4).out, screen({"ZOT not installed"})) << r.describe();
  EXPECT_EQ(r.step(5).out, screen({" 1  found in C:\\MISSION\\*.*"})) << r.describe();
  EXPECT_EQ(r.step(6).out, screen({"ZOT removed"})) << r.describe();
}

}  // namespace
