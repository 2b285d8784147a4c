// A resident ZOT in DOSBox: what later command lines do to it (help,
// /UNLOAD), a program hooked in front of it, its memory given back low and
// high, and long runs of opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

dosbox::Scenario mission_session() {
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files({"M01.QMF"}, "HD"))
      .cdrom('E', dosbox::mission_files({"M01.QMF", "M02.QMF"}, "CD"));
  return s;
}

const std::string kInstalled = screen({" 1  found in C:\\MISSION\\*.*"});

TEST(ZotResident, HelpLeavesTheResidentCopyAndUnloadRemovesIt) {
  REQUIRE_ZOT_AND_CLIENTS();
  // Any tail with a '?' is a help request, even with /U in it.
  const char* const help_lines[] = {"ZOT /?", "ZOT /U ?", "ZOT ?/u"};
  dosbox::Scenario s = mission_session();
  s.run("OPENTEST /V").run("ZOT C").run("OPENTEST /V");  // 0 1 2
  for (const char* line : help_lines) s.run(line);       // 3 4 5
  s.run("OPENTEST E:\\MISSION\\M01.QMF")                   // 6
      .run("ZOT /UNLOAD")                                // 7
      .run("OPENTEST /V")                                // 8
      .run("ZOT /U");                                    // 9
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(1).out, kInstalled) << r.describe();
  for (size_t i = 0; i < std::size(help_lines); ++i) {
    SCOPED_TRACE(help_lines[i]);
    EXPECT_EQ(r.step(3 + i).out, zot_text::screen_with_help()) << r.describe();
    EXPECT_EQ(r.step(3 + i).exit_code, 0);
  }
  zot_checks::expect_open(r, {6, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  EXPECT_EQ(zot_checks::int21(r, 6), zot_checks::int21(r, 2)) << "help changed the vector";
  EXPECT_EQ(r.step(7).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(zot_checks::int21(r, 8), zot_checks::int21(r, 0));
  EXPECT_EQ(r.step(9).out, screen({"ZOT not installed"}));
}

TEST(ZotResident, AProgramHookedInFrontKeepsZotInstalledAndWorking) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Result r = mission_session()
                         .run("ZOT C")                        // 0
                         .run("HOOKER")                       // 1
                         .run("OPENTEST /V")                  // 2
                         .run("ZOT /U")                       // 3
                         .run("OPENTEST E:\\MISSION\\M01.QMF")  // 4
                         .run("ZOT /U")                       // 5
                         .run("ZOT C")                        // 6
                         .run("OPENTEST E:\\MISSION\\M02.QMF")  // 7
                         .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, kInstalled) << r.describe();
  EXPECT_EQ(r.step(1).out, "HOOKED\r\n");
  const std::string refused = screen({"Unable to remove ZOT.  Re-boot now!"});
  for (size_t i : {3, 5}) {
    EXPECT_EQ(r.step(i).out, refused) << r.describe();
    EXPECT_EQ(r.step(i).exit_code, 0);
  }
  EXPECT_EQ(r.step(6).out, screen({"ZOT already installed"})) << r.describe();
  zot_checks::expect_open(r, {4, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  zot_checks::expect_open(r, {7, "E:\\MISSION\\M02.QMF", "CD:M02.QMF"});
  EXPECT_EQ(zot_checks::int21(r, 7), zot_checks::int21(r, 2)) << "a refused /U changed the vector";
}

// MEM's free conventional and upper memory lines.
std::string free_memory(const dosbox::Result& r, size_t step) {
  std::stringstream out(r.step(step).out);
  std::string line, kept;
  while (std::getline(out, line))
    if (line.find("free conventional") != std::string::npos || line.find("free upper") != std::string::npos)
      kept += line + "\n";
  return kept;
}

struct MemoryCase {
  int names;
  bool high;
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.names << (c.high ? " names, LH" : " names"); }
class ZotMemory : public ::testing::TestWithParam<MemoryCase> {};

// Installed low or with LH, with one name or a hundred of 12 characters:
// a kept name is served, a later run finds the copy, and /U gives back all
// the memory it took.
TEST_P(ZotMemory, RemovalGivesAllMemoryBack) {
  REQUIRE_ZOT_AND_CLIENTS();
  const MemoryCase& c = GetParam();
  std::vector<std::string> names;
  for (int i = 1; i <= c.names; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
    names.push_back(name);
  }
  const std::string last = names.back();
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files(names, "HD"))
      .cdrom('E', dosbox::mission_files({last, "M02.QMF"}, "CD"))
      .timeout(std::chrono::milliseconds(30000));
  s.run("MEM")                                        // 0
      .run("OPENTEST /V")                             // 1
      .run(c.high ? "LH ZOT C" : "ZOT C")             // 2
      .run("MEM")                                     // 3
      .run("ZOT C")                                   // 4
      .run("OPENTEST E:\\MISSION\\" + last)           // 5
      .run("OPENTEST E:\\MISSION\\M02.QMF")           // 6
      .run("ZOT /U")                                  // 7
      .run("MEM")                                     // 8
      .run("OPENTEST /V");                            // 9
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(2).out, screen({" " + std::to_string(c.names) + "  found in C:\\MISSION\\*.*"}))
      << r.describe();
  EXPECT_EQ(r.step(4).out, screen({"ZOT already installed"})) << r.describe();
  zot_checks::expect_open(r, {5, "C:\\MISSION\\" + last, "HD:" + last});
  zot_checks::expect_open(r, {6, "E:\\MISSION\\M02.QMF", "CD:M02.QMF"});
  EXPECT_EQ(r.step(7).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(zot_checks::int21(r, 9), zot_checks::int21(r, 1));

  const std::string before = free_memory(r, 0);
  ASSERT_NE(before.find("free conventional memory"), std::string::npos) << r.step(0).out;
  ASSERT_NE(before.find("free upper memory"), std::string::npos) << r.step(0).out;
  EXPECT_NE(free_memory(r, 3), before) << "MEM did not see ZOT resident";
  EXPECT_EQ(free_memory(r, 8), before);
}

INSTANTIATE_TEST_SUITE_P(Kept, ZotMemory,
                         ::testing::Values(MemoryCase{1, false}, MemoryCase{100, false}, MemoryCase{1, true},
                                           MemoryCase{100, true}),
                         [](const ::testing::TestParamInfo<MemoryCase>& i) {
                           return std::to_string(i.param.names) + (i.param.high ? "NamesHigh" : "NamesLow");
                         });

// 2000 opens each of a kept and a plain name. ZOT beeps one BIOS tick per
// redirected open; a fast tick keeps the run short.
TEST(ZotResident, ThousandsOfOpensAllLandAndKeepRegisters) {
  REQUIRE_ZOT_AND_CLIENTS();
  struct Case {
    const char* name;
    const char* path_after;
    const char* data;
  } cases[] = {{"M01.QMF", "C:\\MISSION\\M01.QMF", "HD:M01.QMF"},
               {"M02.QMF", "E:\\MISSION\\M02.QMF", "CD:M02.QMF"}};
  dosbox::Scenario s = mission_session();
  s.timeout(std::chrono::milliseconds(60000)).run("TICKRATE 1193").run("ZOT C");
  for (const auto& c : cases) s.run(std::string("OPENTEST /N 2000 E:\\MISSION\\") + c.name);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  EXPECT_EQ(r.step(1).out, kInstalled) << r.describe();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto f = dosbox::parse_fields(r.step(2 + i).out);
    EXPECT_EQ(f["PATH"], cases[i].path_after);
    EXPECT_EQ(f["OK"], "2000") << r.describe();
    EXPECT_EQ(f["FAILED"], "0");
    EXPECT_EQ(f["DATA"], cases[i].data);
    EXPECT_EQ(f["SAME"], "2000");
    EXPECT_EQ(f["REGS"], "OK");
    EXPECT_EQ(r.step(2 + i).exit_code, 0);
  }
}

}  // namespace
