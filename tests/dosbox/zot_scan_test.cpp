// ZOT's scan of \MISSION (then \CLASSIC) in DOSBox: the report lines, the
// error path that installs nothing, and a name store nearly or over full.
#include <gtest/gtest.h>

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
    EXPECT_EQ(r.step(i + 1).exit_code, 0);
  }
  EXPECT_EQ(zot_checks::int21(r, std::size(cases) + 1), zot_checks::int21(r, 0));
  EXPECT_EQ(r.step(std::size(cases) + 2).out, screen({"ZOT not installed"}));
}

// MISS0001.QMF ... : 12-character names, in the order DOS lists them.
std::vector<std::string> full_names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    std::string digits = std::to_string(i);
    names.push_back("MISS" + std::string(4 - digits.size(), '0') + digits + ".QMF");
  }
  return names;
}

struct StoreCase {
  int files;
  // An open of each: whether it lands on C: (a kept name) or stays on E:.
  std::vector<std::pair<std::string, bool>> opens;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.files << " files"; }

class ZotStore : public ::testing::TestWithParam<StoreCase> {};

// About 100 full names fit the name store with room left to read a path.
// Past that ZOT keeps the first names, as many as leave that room (97 of
// 120), still installs, and still redirects them.
TEST_P(ZotStore, KeepsWhatFitsAndStillRedirects) {
  REQUIRE_ZOT_AND_CLIENTS();
  const StoreCase& c = GetParam();
  const auto names = full_names(c.files);
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files(names, "HD"))
      .cdrom('E', dosbox::mission_files(names, "CD"))
      .timeout(std::chrono::milliseconds(30000));
  s.run("ZOT C");
  for (const auto& o : c.opens) s.run("OPENTEST E:\\MISSION\\" + o.first);
  s.run("ZOT /U");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, screen({" " + std::to_string(c.files) + "  found in C:\\MISSION\\*.*"}))
      << r.describe();
  EXPECT_EQ(r.step(0).exit_code, 0);
  for (size_t i = 0; i < c.opens.size(); ++i) {
    const auto& [name, kept] = c.opens[i];
    zot_checks::expect_open(r, {i + 1, std::string(kept ? "C" : "E") + ":\\MISSION\\" + name,
                                (kept ? "HD:" : "CD:") + name});
  }
  EXPECT_EQ(r.step(c.opens.size() + 1).out, screen({"ZOT removed"})) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(
    NearlyFull, ZotStore,
    ::testing::Values(StoreCase{100, {{"MISS0001.QMF", true}, {"MISS0050.QMF", true}, {"MISS0100.QMF", true}}},
                      StoreCase{120, {{"MISS0001.QMF", true}, {"MISS0097.QMF", true}, {"MISS0098.QMF", false},
                                     {"MISS0120.QMF", false}}}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return "Files" + std::to_string(i.param.files); });

}  // namespace
