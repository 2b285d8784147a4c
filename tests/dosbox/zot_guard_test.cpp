// Copies from the CD's own \MISSION onto C:\MISSION with ZOT loaded, in
// DOSBox: E: the CD, C: the install drive, each \MISSION holding the same
// names with different bytes. Made destination first (COPYLIKE), the
// create of C:'s file lets the source's open pass to the CD untouched: C:
// gets the CD's bytes. Made source first (/S) or in XCOPY's order (/X),
// the source is served from C: and ZOT refuses the create or the open for
// writing of that same file with error 5: the copy stops, C:'s file is as
// it was. Never 0 bytes. Both records end with the program that made them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

namespace {

using zot_checks::Version;

// How the copy runs: COPYLIKE's switch, and the line of the request ZOT
// refuses (none: the copy runs).
struct Order {
  const char* name;
  const char* switch_;  // "" COPY's order, "/S ", "/X "
  const char* refused;  // "CREATE" (3Ch), "DEST" (3Dh AL=1), nullptr
};
const Order kOrders[] = {
    {"destination first", "", nullptr},
    {"source first", "/S ", "CREATE"},
    {"XCOPY's order", "/X ", "DEST"},
};

// How the destination names C:\MISSION\<name>: `#` stands for the name.
// DOS 2 has no 60h to resolve a path: only the drive-letter forms.
struct Form {
  const char* pattern;
  bool dos2;
  bool lower;               // the whole path in lower case
  bool in_mission = false;  // run with C:\MISSION the current directory
};
const Form kForms[] = {
    {"C:\\MISSION\\#", true, false},
    {"c:\\mission\\#", true, true},
    {"C:/MISSION/#", true, false},
    {"C:\\MISSION\\..\\MISSION\\#", false, false},
    {"C:\\MISSION\\.\\#", false, false},
    {"#", false, false, true},
    {"..\\MISSION\\#", false, false, true},
    {"c:#", false, true, true},
};

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

struct Copy {
  const Order* order;
  const Form* form;
  std::string name;  // M01.QMF, M02.QMF, ...
  std::string destination;
};

// Every order with every form the DOS version resolves, one name each; the
// forms relative to C:\MISSION last.
std::vector<Copy> copies_for(const Version& v) {
  std::vector<Copy> copies;
  for (bool in_mission : {false, true})
    for (const Form& f : kForms)
      for (const Order& o : kOrders) {
        if (f.in_mission != in_mission || (v.major == 2 && !f.dos2)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "M%02zu.QMF", copies.size() + 1);
        std::string destination = f.pattern;
        destination.replace(destination.find('#'), 1, f.lower ? lower(name) : name);
        copies.push_back({&o, &f, name, destination});
      }
  return copies;
}

std::vector<std::string> names_of(const std::vector<Copy>& copies) {
  std::vector<std::string> names;
  for (const Copy& c : copies) names.push_back(c.name);
  return names;
}

// The install's lines: on DOS 2 no CD is known, and the fall-back says so.
std::string installed(const Version& v, size_t count) {
  const std::string line = " " + std::to_string(count) + "  found in C:\\MISSION\\*.*";
  return v.major == 2 ? zot_text::no_cd_screen({line}, 'C') : zot_text::screen({line});
}

// A served open beeps for one tick length (55 ms, 65,536 timer clocks at
// the BIOS rate), give or take what OPENTIME's counting allows.
void expect_beep(const dosbox::Result& r, size_t step) {
  SCOPED_TRACE(r.step(step).line);
  auto f = dosbox::parse_fields(r.step(step).out);
  ASSERT_EQ(f["OPEN"], "OK") << r.describe();
  const unsigned long beep = std::stoul(f["BEEP"]);
  EXPECT_GE(beep, 65536ul - 1193) << r.step(step).out;
  EXPECT_LE(beep, 65536ul * 115 / 100 + 1193) << r.step(step).out;
}

class ZotGuard : public ::testing::TestWithParam<Version> {};

// One copy a row, each of its own name, then the game's opens of every
// name: each still served from C:, with the bytes the copies left there
// (the CD's after a copy that ran, C:'s own after a refused one), and a
// beep. C: holds exactly those files: nothing emptied, nothing made.
TEST_P(ZotGuard, CopiesFromTheCdsMissionOntoCMissionLoseNothing) {
  REQUIRE_ZOT_AND_CLIENTS();
  const Version v = GetParam();
  const std::vector<Copy> copies = copies_for(v);
  const std::vector<std::string> names = names_of(copies);
  dosbox::Files c = dosbox::mission_files(names, "HD");
  const dosbox::Files cd = dosbox::mission_files(names, "CD-ROM");
  std::string list;
  for (const std::string& n : names) list += "E:\\MISSION\\" + n + "\r\n";
  c["GAME.LST"] = list;

  dosbox::Scenario s;
  s.mount('C', c).cdrom('E', cd).start_drive('C');
  if (v.major) s.dos_version(v.major, v.minor);
  s.run("ZOT C");
  std::vector<size_t> step_of;  // each copy's step
  bool in_mission = false;
  for (const Copy& cp : copies) {
    if (cp.form->in_mission != in_mission) {
      s.shell(cp.form->in_mission ? "CD \\MISSION" : "CD \\");
      in_mission = cp.form->in_mission;
    }
    step_of.push_back(s.steps().size());
    s.run(std::string("COPYLIKE ") + cp.order->switch_ + "E:\\MISSION\\" + cp.name + " " + cp.destination);
  }
  if (in_mission) s.shell("CD \\");
  const size_t game = s.steps().size();
  s.run("OPENTEST /L C:\\GAME.LST")
      .run("OPENTIME 3 1193 55 E:\\MISSION\\" + copies.front().name)
      .run("OPENTIME 3 1193 55 E:\\MISSION\\" + copies.back().name)
      .run("ZOT /U");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, installed(v, names.size())) << r.describe();
  dosbox::Files after = c;
  for (size_t i = 0; i < copies.size(); ++i) {
    const Copy& cp = copies[i];
    const size_t step = step_of[i];
    SCOPED_TRACE(std::string(cp.order->name) + ": " + r.step(step).line);
    const std::string source = "E:\\MISSION\\" + cp.name, own = "C:\\MISSION\\" + cp.name;
    const std::string& out = r.step(step).out;
    auto f = dosbox::parse_fields(out);
    if (!cp.order->refused) {
      // The source's open passed to the CD untouched.
      EXPECT_EQ(out, "CREATE=" + f["CREATE"] + "\r\nPATH=" + source + "\r\nOPEN=" + f["OPEN"] +
                         "\r\nCOPIED=" + std::to_string(cd.at("MISSION\\" + cp.name).size()) + "\r\n")
          << r.describe();
      EXPECT_EQ(f["CREATE"].rfind("OK ", 0), 0u);
      EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u);
      EXPECT_EQ(r.step(step).exit_code, 0);
      after["MISSION\\" + cp.name] = cd.at("MISSION\\" + cp.name);
    } else {
      // The source was served from C:; its destination, that same file,
      // is refused: access denied.
      EXPECT_EQ(out, "PATH=" + own + "\r\nOPEN=" + f["OPEN"] + "\r\n" + cp.order->refused + "=ERR 5\r\n")
          << r.describe();
      EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u);
      EXPECT_EQ(r.step(step).exit_code, 2);
    }
  }

  const auto lines = dosbox::lines_of(r.step(game).out);
  ASSERT_EQ(lines.size(), names.size() + 5) << r.describe();
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(lines[i], "C:\\MISSION\\" + names[i] + " " + after.at("MISSION\\" + names[i]))
        << "served after the copies";
  EXPECT_EQ(lines[names.size() + 3], "REGS=OK");
  expect_beep(r, game + 1);
  expect_beep(r, game + 2);
  EXPECT_EQ(r.step(game + 3).out, zot_text::screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.files('C'), after);
  EXPECT_EQ(r.files('E'), cd);
}

// Each record ends with the program that made it, though it never closed
// its handle (DOS closes it at 4Ch, no 3Eh passes ZOT), and the next
// program runs at the same PSP segment: after a program that opened
// C:\MISSION\M01.QMF for writing, the game's open of E:\MISSION\M01.QMF is
// served from C: with a beep; after one that opened E:\MISSION\M02.QMF
// (served from C:), a copy onto C:\MISSION\M02.QMF runs.
TEST_P(ZotGuard, RecordsEndWithTheProgramThatMadeThem) {
  REQUIRE_ZOT_AND_CLIENTS();
  const Version v = GetParam();
  const dosbox::Files c = dosbox::mission_files({"M01.QMF", "M02.QMF"}, "HD");
  const dosbox::Files cd = dosbox::mission_files({"M01.QMF", "M02.QMF"}, "CD-ROM");
  dosbox::Scenario s;
  s.mount('C', c).cdrom('E', cd).start_drive('C');
  if (v.major) s.dos_version(v.major, v.minor);
  s.run("ZOT C")                                                  // 0
      .run("OPENTEST /K 1 C:\\MISSION\\M01.QMF")                  // 1
      .run("OPENTIME 3 1193 55 E:\\MISSION\\M01.QMF")             // 2
      .run("OPENTEST E:\\MISSION\\M01.QMF")                       // 3
      .run("OPENTEST /K 0 E:\\MISSION\\M02.QMF")                  // 4
      .run("COPYLIKE E:\\MISSION\\M02.QMF C:\\MISSION\\M02.QMF")  // 5
      .run("ZOT /U");                                             // 6
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, installed(v, 2)) << r.describe();
  auto written = dosbox::parse_fields(r.step(1).out);
  EXPECT_EQ(written["PATH"], "C:\\MISSION\\M01.QMF") << r.describe();
  EXPECT_EQ(written["OPEN"].rfind("OK ", 0), 0u);
  EXPECT_EQ(written["REGS"], "OK");
  expect_beep(r, 2);
  zot_checks::expect_open(r, {3, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  auto read = dosbox::parse_fields(r.step(4).out);
  EXPECT_EQ(read["PATH"], "C:\\MISSION\\M02.QMF") << r.describe();
  EXPECT_EQ(read["DATA"], "HD:M02.QMF");
  auto copied = dosbox::parse_fields(r.step(5).out);
  EXPECT_EQ(copied["CREATE"].rfind("OK ", 0), 0u) << r.describe();
  EXPECT_EQ(copied["PATH"], "E:\\MISSION\\M02.QMF");
  EXPECT_EQ(copied["COPIED"], std::to_string(cd.at("MISSION\\M02.QMF").size()));
  EXPECT_EQ(r.step(5).exit_code, 0);
  EXPECT_EQ(r.step(6).out, zot_text::screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.files('C'), (dosbox::Files{{"MISSION\\M01.QMF", "HD:M01.QMF"},
                                         {"MISSION\\M02.QMF", cd.at("MISSION\\M02.QMF")}}));
}

INSTANTIATE_TEST_SUITE_P(DosVersions, ZotGuard, ::testing::Values(Version{0, 0}, Version{2, 11}),
                         [](const ::testing::TestParamInfo<Version>& i) {
                           return i.param.major ? "Dos" + std::to_string(i.param.major) + "_" +
                                                      std::to_string(i.param.minor)
                                                : std::string("DosboxDefault");
                         });

}  // namespace
