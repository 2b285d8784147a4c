// Which opens ZOT sends to the hard drive, in DOSBox: exactly a served
// letter (the CD's), ':', '\', the directory the scan listed, '\' and a kept
// name, then the end (upper-cased, '/' read as '\'). Every near form goes on
// untouched, even where DOS itself would find the CD's \MISSION file. And
// copies into C:\MISSION made as FreeDOS's COPY makes them (COPYLIKE) with
// ZOT loaded (the other orders: zot_guard_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

// Each path holding "<tag>:\<path>": a read shows the drive and folder.
dosbox::Files tagged(const std::vector<std::string>& paths, const std::string& tag) {
  dosbox::Files f;
  for (const auto& p : paths) f[p] = tag + ":\\" + p;
  return f;
}

// One open of an OPENTEST /L list: served (byte 0 becomes the install
// letter) or untouched, and what DOS then reads ("ERR" when it fails).
struct Form {
  const char* path;
  bool served;
  const char* data;
};

std::string list_file(const std::vector<Form>& forms) {
  std::string list;
  for (const Form& f : forms) list += std::string(f.path) + "\r\n";
  return list;
}

// OPENTEST /L's lines for the forms, ZOT installed for `letter`.
void expect_list(const dosbox::Result& r, size_t step, char letter, const std::vector<Form>& forms) {
  SCOPED_TRACE(r.step(step).line);
  const auto lines = dosbox::lines_of(r.step(step).out);
  ASSERT_EQ(lines.size(), forms.size() + 5) << r.describe();
  for (size_t i = 0; i < forms.size(); ++i) {
    std::string after = forms[i].path;
    if (forms[i].served) after[0] = letter;
    EXPECT_EQ(lines[i], after + " " + forms[i].data) << (forms[i].served ? "served: " : "untouched: ")
                                                     << forms[i].path;
  }
  EXPECT_EQ(lines[forms.size() + 3], "REGS=OK");
}

// C:\MISSION holds M01.QMF, M01.BRF and A.QMF; the CD (E:), the only CD
// drive, has M01.QMF at the root, in \MISSION, in \CLASSIC and in folders
// around them. The lists run at E:, so paths without a drive mean the CD.
const std::vector<Form> kMissionForms = {
    // Served: the CD's letter, the listed directory and a kept name, any
    // case, either slash.
    {"E:\\MISSION\\M01.QMF", true, "HD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\M01.BRF", true, "HD:\\MISSION\\M01.BRF"},
    {"E:\\MISSION\\A.QMF", true, "HD:\\MISSION\\A.QMF"},
    {"e:\\mission\\m01.qmf", true, "HD:\\MISSION\\M01.QMF"},
    {"E:\\Mission\\M01.qMF", true, "HD:\\MISSION\\M01.QMF"},
    {"E:/MISSION/M01.QMF", true, "HD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION/M01.QMF", true, "HD:\\MISSION\\M01.QMF"},
    // Untouched: a drive that is no CD drive, the install drive among them;
    // each reads its own \MISSION (A: is not mounted, D: has none, Z: is
    // DOSBox's own).
    {"C:\\MISSION\\M01.QMF", false, "HD:\\MISSION\\M01.QMF"},
    {"A:\\MISSION\\M01.QMF", false, "ERR"},
    {"D:\\MISSION\\M01.QMF", false, "ERR"},
    {"z:\\mission\\m01.brf", false, "ERR"},
    // Untouched: the name elsewhere, or not the name.
    {"E:\\M01.QMF", false, "CD:\\M01.QMF"},
    {"E:\\CLASSIC\\M01.QMF", false, "CD:\\CLASSIC\\M01.QMF"},
    {"E:\\GAME\\MISSION\\M01.QMF", false, "CD:\\GAME\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\OLD\\M01.QMF", false, "CD:\\MISSION\\OLD\\M01.QMF"},
    {"E:\\MISSIONX\\M01.QMF", false, "CD:\\MISSIONX\\M01.QMF"},
    {"E:\\MISSIO\\M01.QMF", false, "CD:\\MISSIO\\M01.QMF"},
    {"E:\\MISSION\\BA.QMF", false, "CD:\\MISSION\\BA.QMF"},  // A.QMF kept
    {"E:\\MISSION\\M01.QM", false, "CD:\\MISSION\\M01.QM"},
    {"E:\\MISSION\\M01.QMF\\X", false, "ERR"},
    // Untouched: spellings DOS reads as E:\MISSION\M01.QMF (or nearly).
    {"E:\\MISSION\\M01.QMFX", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\M01.QMF.", false, "ERR"},
    {"E:\\MISSION\\M01.QMF ", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\\\MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\.\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\.\\MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\MISSION\\..\\MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"\\MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    // Untouched: no letter before ':', '|' is no slash.
    {"@:\\MISSION\\M01.QMF", false, "ERR"},
    {"[:\\MISSION\\M01.QMF", false, "ERR"},
    {"E:|MISSION|M01.QMF", false, "ERR"},
};

// After the fall-back (D: has only \CLASSIC, holding M01.QMF); E: is
// still the CD.
const std::vector<Form> kClassicForms = {
    {"E:\\CLASSIC\\M01.QMF", true, "HD2:\\CLASSIC\\M01.QMF"},
    {"e:/classic/m01.qmf", true, "HD2:\\CLASSIC\\M01.QMF"},
    {"D:\\CLASSIC\\M01.QMF", false, "HD2:\\CLASSIC\\M01.QMF"},  // the install drive
    {"C:\\CLASSIC\\M01.QMF", false, "ERR"},                      // no CD drive
    {"E:\\MISSION\\M01.QMF", false, "CD:\\MISSION\\M01.QMF"},
    {"E:\\M01.QMF", false, "CD:\\M01.QMF"},
    {"E:\\GAME\\CLASSIC\\M01.QMF", false, "CD:\\GAME\\CLASSIC\\M01.QMF"},
};

TEST(ZotRule, OnlyTheListedDirectorysKeptNamesAreServed) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Files c = tagged({"MISSION\\M01.QMF", "MISSION\\M01.BRF", "MISSION\\A.QMF"}, "HD");
  c["MISSION.LST"] = list_file(kMissionForms);
  c["CLASSIC.LST"] = list_file(kClassicForms);
  dosbox::Result r =
      dosbox::Scenario()
          .mount('C', c)
          .mount('D', tagged({"CLASSIC\\M01.QMF"}, "HD2"))
          .cdrom('E', tagged({"M01.QMF", "MISSION\\M01.QMF", "MISSION\\M01.BRF", "MISSION\\BA.QMF",
                              "MISSION\\M01.QM", "MISSION\\OLD\\M01.QMF", "MISSIONX\\M01.QMF",
                              "MISSIO\\M01.QMF", "CLASSIC\\M01.QMF", "GAME\\MISSION\\M01.QMF",
                              "GAME\\CLASSIC\\M01.QMF"},
                             "CD"))
          .run("ZOT C")                                     // 0
          .shell("E:")                                      // 1
          .run("OPENTEST /L C:\\MISSION.LST")               // 2
          .run("OPENTIME 3 1193 55 C:\\MISSION\\M01.QMF")   // 3
          .run("OPENTIME 3 1193 55 C:\\M01.QMF")            // 4
          .run("ZOT /U")                                    // 5
          .run("ZOT D")                                     // 6
          .run("OPENTEST /L C:\\CLASSIC.LST")               // 7
          .run("ZOT /U")                                    // 8
          .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, screen({" 3  found in C:\\MISSION\\*.*"})) << r.describe();
  expect_list(r, 2, 'C', kMissionForms);
  // The install drive is never served: its own \MISSION file opens with no
  // beep, as its root does.
  auto own = dosbox::parse_fields(r.step(3).out);
  EXPECT_EQ(own["OPEN"], "OK") << r.step(3).out;
  EXPECT_EQ(own["BEEP"], "0") << r.step(3).out;
  auto root = dosbox::parse_fields(r.step(4).out);
  EXPECT_EQ(root["OPEN"], "ERR 2") << r.step(4).out;
  EXPECT_EQ(root["BEEP"], "0") << r.step(4).out;
  EXPECT_EQ(r.step(5).out, screen({"ZOT removed"})) << r.describe();

  EXPECT_EQ(r.step(6).out, screen({"No files found in D:\\MISSION\\*.* -> checking D:\\CLASSIC\\*.*",
                                   " 1  found in D:\\CLASSIC\\*.*"}))
      << r.describe();
  expect_list(r, 7, 'D', kClassicForms);
  EXPECT_EQ(r.step(8).out, screen({"ZOT removed"})) << r.describe();
}

// The CD for the copies: a new M01.QMF at its root and in \NEWPACK, a new
// M03.QMF, and its own \MISSION\M01.QMF.
dosbox::Files copy_sources() {
  return tagged({"M01.QMF", "M03.QMF", "NEWPACK\\M01.QMF", "MISSION\\M01.QMF", "MISSION\\M01.BRF"}, "CD");
}

// COPYLIKE's lines for a copy whose source opened as `path_after`.
void expect_copied(const dosbox::Result& r, size_t step, const std::string& path_after, size_t bytes) {
  SCOPED_TRACE(r.step(step).line);
  auto f = dosbox::parse_fields(r.step(step).out);
  EXPECT_EQ(f["CREATE"].substr(0, 3), "OK ") << r.describe();
  EXPECT_EQ(f["PATH"], path_after);
  EXPECT_EQ(f["OPEN"].substr(0, 3), "OK ") << r.step(step).out;
  EXPECT_EQ(f["COPIED"], std::to_string(bytes));
  EXPECT_EQ(f.count("DELETED"), 0u);
  EXPECT_EQ(r.step(step).exit_code, 0);
}

// With ZOT loaded, new missions copied into C:\MISSION from another drive's
// root and from another folder replace the kept files with their bytes (the
// source opens where it is: no redirect), a new name arrives, and the game
// then reads the new M01.QMF from C:.
TEST(ZotCopy, CopiesFromOutsideMissionReplaceTheKeptFiles) {
  REQUIRE_ZOT_AND_CLIENTS();
  const dosbox::Files cd = copy_sources();
  struct Copy {
    const char* source;
    const char* destination;
  } copies[] = {{"D:\\M01.QMF", "C:\\MISSION\\M01.QMF"},
                {"D:\\NEWPACK\\M01.QMF", "C:\\MISSION\\M01.QMF"},
                {"D:\\M03.QMF", "C:\\MISSION\\M03.QMF"}};
  dosbox::Scenario s;
  s.mount('C', tagged({"MISSION\\M01.QMF", "MISSION\\M01.BRF"}, "HD")).cdrom('D', cd);
  s.run("ZOT C");
  for (const Copy& c : copies) s.run(std::string("COPYLIKE ") + c.source + " " + c.destination);
  s.run("OPENTEST D:\\MISSION\\M01.QMF").run("ZOT /U");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, screen({" 2  found in C:\\MISSION\\*.*"})) << r.describe();
  for (size_t i = 0; i < std::size(copies); ++i)
    expect_copied(r, 1 + i, copies[i].source, cd.at(copies[i].source + 3).size());
  zot_checks::expect_open(r, {1 + std::size(copies), "C:\\MISSION\\M01.QMF", "CD:\\NEWPACK\\M01.QMF"});
  EXPECT_EQ(r.step(2 + std::size(copies)).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.files('C'), (dosbox::Files{{"MISSION\\M01.QMF", "CD:\\NEWPACK\\M01.QMF"},
                                         {"MISSION\\M01.BRF", "HD:\\MISSION\\M01.BRF"},
                                         {"MISSION\\M03.QMF", "CD:\\M03.QMF"}}));
}

// Copying a kept name into C:\MISSION from another drive's \MISSION while ZOT
// is loaded. From a floppy (A:) or a second hard drive (D:) the source opens
// where it is and the copy carries its bytes: the game then reads them. From
// the CD (E:) the source's open is served from C:: a "backup" elsewhere gets
// C:'s own file. Onto C:\MISSION, the destination made first records its
// name as being written, so the source's open passes to the CD untouched
// and the copy carries the CD's bytes, which the game is then served.
TEST(ZotCopy, OnlyACopyFromTheCdsMissionElsewhereReadsCsOwnFile) {
  REQUIRE_ZOT_AND_CLIENTS();
  const dosbox::Files c = tagged({"MISSION\\M01.QMF", "MISSION\\M01.BRF"}, "HD");
  const dosbox::Files a = tagged({"MISSION\\M01.QMF"}, "FD");
  const dosbox::Files d = tagged({"MISSION\\M01.QMF"}, "HD2");
  const dosbox::Files cd = copy_sources();
  const size_t hd_size = c.at("MISSION\\M01.QMF").size();
  dosbox::Scenario s;
  s.mount('C', c).floppy('A', a).mount('D', d).cdrom('E', cd).start_drive('C');
  s.run("ZOT C")                                                // 0
      .run("COPYLIKE E:\\MISSION\\M01.QMF C:\\M01ORIG.QMF")     // 1
      .run("COPYLIKE A:\\MISSION\\M01.QMF C:\\MISSION\\M01.QMF")  // 2
      .run("OPENTEST E:\\MISSION\\M01.QMF")                      // 3
      .run("COPYLIKE D:\\MISSION\\M01.QMF C:\\MISSION\\M01.QMF")  // 4
      .run("OPENTEST E:\\MISSION\\M01.QMF")                      // 5
      .run("COPYLIKE E:\\MISSION\\M01.QMF C:\\MISSION\\M01.QMF")  // 6
      .run("OPENTEST E:\\MISSION\\M01.QMF")                      // 7
      .run("ZOT /U");                                           // 8
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, screen({" 2  found in C:\\MISSION\\*.*"})) << r.describe();
  expect_copied(r, 1, "C:\\MISSION\\M01.QMF", hd_size);
  expect_copied(r, 2, "A:\\MISSION\\M01.QMF", a.at("MISSION\\M01.QMF").size());
  zot_checks::expect_open(r, {3, "C:\\MISSION\\M01.QMF", "FD:\\MISSION\\M01.QMF"});
  expect_copied(r, 4, "D:\\MISSION\\M01.QMF", d.at("MISSION\\M01.QMF").size());
  zot_checks::expect_open(r, {5, "C:\\MISSION\\M01.QMF", "HD2:\\MISSION\\M01.QMF"});
  expect_copied(r, 6, "E:\\MISSION\\M01.QMF", cd.at("MISSION\\M01.QMF").size());
  zot_checks::expect_open(r, {7, "C:\\MISSION\\M01.QMF", "CD:\\MISSION\\M01.QMF"});
  EXPECT_EQ(r.step(8).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.files('C'), (dosbox::Files{{"M01ORIG.QMF", "HD:\\MISSION\\M01.QMF"},
                                         {"MISSION\\M01.QMF", "CD:\\MISSION\\M01.QMF"},
                                         {"MISSION\\M01.BRF", "HD:\\MISSION\\M01.BRF"}}));
  EXPECT_EQ(r.files('A'), a);
  EXPECT_EQ(r.files('D'), d);
}

}  // namespace
