// ZOT's scan of \MISSION (then \CLASSIC) in DOSBox: the report lines, the
// error path that installs nothing, and a few hundred or thousand names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;
using zot_text::screen_with_help;

namespace {

// folder\<name> for each name, holding "<tag>:<name>".
dosbox::Files folder_files(const std::string& folder, const std::vector<std::string>& names,
                           const std::string& tag) {
  dosbox::Files f;
  for (const auto& n : names) f[folder + "\\" + n] = tag + ":" + n;
  return f;
}

dosbox::Files merged(dosbox::Files a, const dosbox::Files& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST(ZotScan, FallsBackToClassicOnlyWhenMissionIsEmpty) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Result r =
      dosbox::Scenario()
          .mount('C', folder_files("CLASSIC", {"C01.QMF", "C02.BRF"}, "HD"))
          .mount('D', merged(folder_files("MISSION", {"M01.QMF"}, "HD2"),
                             folder_files("CLASSIC", {"C01.QMF"}, "HD2")))
          .cdrom('E', merged(folder_files("MISSION", {"M01.QMF"}, "CD"),
                             folder_files("CLASSIC", {"C01.QMF"}, "CD")))
          .run("OPENTEST /V")                  // 0
          .run("ZOT C")                        // 1
          .run("OPENTEST E:\\CLASSIC\\C01.QMF")  // 2
          .run("ZOT /U")                       // 3
          .run("ZOT D")                        // 4
          .run("OPENTEST E:\\MISSION\\M01.QMF")  // 5
          .run("OPENTEST E:\\CLASSIC\\C01.QMF")  // 6
          .run("ZOT /U")                       // 7
          .run("OPENTEST /V")                  // 8
          .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(1).out, screen({"No files found in C:\\MISSION\\*.* -> checking C:\\CLASSIC\\*.*",
                                   " 2  found in C:\\CLASSIC\\*.*"}))
      << r.describe();
  EXPECT_EQ(r.step(3).out, screen({"ZOT removed"}));
  // D:\MISSION has a file, so D:\CLASSIC is never read.
  EXPECT_EQ(r.step(4).out, screen({" 1  found in D:\\MISSION\\*.*"})) << r.describe();
  EXPECT_EQ(r.step(7).out, screen({"ZOT removed"}));
  for (size_t i : {1, 3, 4, 7}) EXPECT_EQ(r.step(i).exit_code, 0) << r.step(i).line;

  const zot_checks::Open opens[] = {
      {2, "C:\\CLASSIC\\C01.QMF", "HD:C01.QMF"},
      {5, "D:\\MISSION\\M01.QMF", "HD2:M01.QMF"},
      {6, "E:\\CLASSIC\\C01.QMF", "CD:C01.QMF"},
  };
  for (const auto& o : opens) zot_checks::expect_open(r, o);
  EXPECT_EQ(zot_checks::int21(r, 8), zot_checks::int21(r, 0));
}

TEST(ZotScan, NoFilesPrintsTheErrorAndHelpAndInstallsNothing) {
  REQUIRE_ZOT_AND_CLIENTS();
  // C: has both folders, each holding only a subfolder: directories are
  // not mission files. D: is not mounted. The drive is used as typed.
  struct Case {
    const char* line;
    const char* drive;
  } cases[] = {{"ZOT C", "C"}, {"ZOT D:", "D:"}, {"ZOT", ""}};
  dosbox::Scenario s;
  s.mount('C', {{"MISSION\\SUB\\M01.QMF", "x"}, {"CLASSIC\\SUB\\C01.QMF", "x"}});
  s.run("OPENTEST /V");
  for (const auto& c : cases) s.run(c.line);
  s.run("OPENTEST /V").run("ZOT /U");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string d = cases[i].drive;
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(r.step(i + 1).out,
              screen_with_help({"No files found in " + d + ":\\MISSION\\*.* -> checking " + d + ":\\CLASSIC\\*.*",
                                "Error -> no files found in " + d + ":\\CLASSIC\\*.*"}))
        << r.describe();
    EXPECT_EQ(r.step(i + 1).exit_code, 1) << "nothing installed";
  }
  EXPECT_EQ(zot_checks::int21(r, std::size(cases) + 1), zot_checks::int21(r, 0));
  EXPECT_EQ(r.step(std::size(cases) + 2).out, screen({"ZOT not installed"}));
}

// MISS0001.QMF ... : 12-character names, in the order DOS lists them.
// `count` names of 8.3's longest form, the stem and then the number from 1
// on with leading zeros, in DOS's order (DOSBox lists a mounted folder
// sorted by name).
std::vector<std::string> numbered_names(int count, const std::string& stem = "MISS") {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    std::string digits = std::to_string(i);
    names.push_back(stem + std::string(8 - stem.size() - digits.size(), '0') + digits + ".QMF");
  }
  return names;
}
std::vector<std::string> full_names(int count) { return numbered_names(count); }

// C:\LIST.TXT for OPENTEST /L: E:\MISSION\name a line.
dosbox::Files with_list(dosbox::Files files, const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) list += "E:\\MISSION\\" + n + "\r\n";
  files["LIST.TXT"] = list;
  return files;
}

// OPENTEST /L's line for a name served from the hard drive, or from the CD.
std::string served(const std::string& name, bool kept) {
  return (kept ? "C:\\MISSION\\" : "E:\\MISSION\\") + name + (kept ? " HD:" : " CD:") + name;
}


// 201 mission files, opened one after another by one program: every one
// comes from the hard drive, and /U then gives all the memory back.
TEST(ZotStore, TwoHundredAndOneFilesAreAllServed) {
  REQUIRE_ZOT_AND_CLIENTS();
  const auto names = full_names(201);
  dosbox::Scenario s;
  s.mount('C', with_list(dosbox::mission_files(names, "HD"), names))
      .cdrom('E', dosbox::mission_files(names, "CD"))
      .timeout(std::chrono::milliseconds(90000));
  s.run("MEM").run("ZOT C").run("OPENTEST /L C:\\LIST.TXT").run("ZOT /U").run("MEM");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(1).out, screen({" 201  found in C:\\MISSION\\*.*"})) << r.describe();
  const auto lines = dosbox::lines_of(r.step(2).out);
  ASSERT_EQ(lines.size(), names.size() + 5) << r.step(2).out;
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i], served(names[i], true));
  EXPECT_EQ(lines[names.size() + 1], "OK=201");
  EXPECT_EQ(lines[names.size() + 3], "REGS=OK");
  EXPECT_EQ(r.step(3).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.step(4).out, r.step(0).out) << "memory after removal";
}

// More files than the name store holds: the warning line after the count
// line says how many are kept; those are served and the rest come from the
// CD.
// More files than the store holds: the count line (unsigned past 32,767),
// the warning with how many names are kept (as many as the store holds,
// however many more files there are); the first and last names kept come
// from C:, the first one left out from the CD.
class ZotStoreFull : public testing::TestWithParam<int> {};

TEST_P(ZotStoreFull, MoreFilesThanFitAreAnnouncedAndTheKeptOnesServed) {
  REQUIRE_ZOT_AND_CLIENTS();
  {
    const int files = GetParam();
    const auto names = files < 10000 ? full_names(files) : numbered_names(files, "M");
    dosbox::Scenario s;
    s.mount('C', dosbox::mission_files(names, "HD")).cdrom('E', dosbox::mission_files(names, "CD"));
    s.run("ZOT C");
    dosbox::Result first = s.timeout(std::chrono::milliseconds(150000)).execute();
    ASSERT_TRUE(first.finished) << first.describe();
    const auto out = dosbox::lines_of(first.step(0).out);
    ASSERT_GE(out.size(), 2u) << first.step(0).out;
    const std::string count = out[out.size() - 2], warning = out.back();
    EXPECT_EQ(count, " " + std::to_string(files) + "  found in C:\\MISSION\\*.*");
    const std::string head = "Warning -> only ", tail = " names kept, the rest are ignored";
    ASSERT_EQ(warning.substr(0, head.size()), head) << first.step(0).out;
    ASSERT_GE(warning.size(), head.size() + tail.size());
    ASSERT_EQ(warning.substr(warning.size() - tail.size()), tail);
    const int kept = std::stoi(warning.substr(head.size(), warning.size() - head.size() - tail.size()));
    // The store is what the segment leaves past the resident code (2,888
    // names of 12 characters when the copy guard came in).
    EXPECT_GE(kept, 2850);
    EXPECT_LT(kept, files);

    // Again, now opening the first and last names kept and left out.
    const std::vector<std::string> probe = {names[0], names[kept - 1], names[kept], names.back()};
    dosbox::Scenario t;
    t.mount('C', with_list(dosbox::mission_files(names, "HD"), probe))
        .cdrom('E', dosbox::mission_files(names, "CD"))
        .timeout(std::chrono::milliseconds(150000));
    t.run("ZOT C").run("OPENTEST /L C:\\LIST.TXT").run("ZOT /U");
    dosbox::Result r = t.execute();
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.step(0).out, first.step(0).out);
    const auto lines = dosbox::lines_of(r.step(1).out);
    ASSERT_EQ(lines.size(), probe.size() + 5) << r.step(1).out;
    EXPECT_EQ(lines[0], served(probe[0], true));
    EXPECT_EQ(lines[1], served(probe[1], true));
    EXPECT_EQ(lines[2], served(probe[2], false));
    EXPECT_EQ(lines[3], served(probe[3], false));
    EXPECT_EQ(r.step(2).out, screen({"ZOT removed"})) << r.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ZotStoreFull, testing::Values(3200, 4000, 33000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
