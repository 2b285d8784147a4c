// ZOT resident in DOSBox, under each DOS version: the install report (on
// DOS 2, which has no CD-ROM extensions to ask, with the no-CD lines), an
// open of a kept name on the CD goes to the hard drive's \MISSION copy
// (drive letter rewritten in the caller's buffer), other names and relative
// paths stay on the CD, the caller's registers survive, the resident copy
// owns one block and no environment, and /U puts the INT 21h vector, the CD
// opens and the free memory back.
#include <gtest/gtest.h>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

using zot_checks::Version;

class ZotInstall : public ::testing::TestWithParam<Version> {};

TEST_P(ZotInstall, RedirectsKeptNamesUntilRemoved) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files({"M01.QMF", "M01.BRF"}, "HD"))
      .cdrom('E', dosbox::mission_files({"M01.QMF", "M01.BRF", "M02.QMF"}, "CD"));
  if (GetParam().major) s.dos_version(GetParam().major, GetParam().minor);
  s.run("MEM")                              // 0
      .run("OPENTEST /V")                   // 1
      .run("ZOT C")                         // 2
      .run("ZOT C")                         // 3
      .run("OPENTEST E:\\MISSION\\M01.QMF")   // 4
      .run("OPENTEST E:\\MISSION\\M01.BRF")   // 5
      .run("OPENTEST e:\\mission\\m01.qmf")   // 6
      .run("OPENTEST E:\\MISSION\\M02.QMF")   // 7
      .shell("E:")                          // 8
      .run("OPENTEST MISSION\\M01.QMF")      // 9
      .run("OPENTEST \\MISSION\\M01.QMF")    // 10
      .shell("CD \\MISSION")                // 11
      .run("OPENTEST M01.QMF")              // 12
      .run("MCBS")                          // 13
      .run("ZOT /u")                        // 14
      .run("OPENTEST /V")                   // 15
      .run("ZOT /U")                        // 16
      .run("OPENTEST E:\\MISSION\\M01.QMF")   // 17
      .run("MEM");                          // 18
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  struct Says {
    size_t step;
    std::string out;
  } says[] = {{2, GetParam().major == 2 ? zot_text::no_cd_screen({" 2  found in C:\\MISSION\\*.*"}, 'C')
                                        : screen({" 2  found in C:\\MISSION\\*.*"})},
              {3, screen({"ZOT already installed"})},
              {14, screen({"ZOT removed"})},
              {16, screen({"ZOT not installed"})}};
  for (const auto& e : says) {
    EXPECT_EQ(r.step(e.step).out, e.out) << r.describe();
    EXPECT_EQ(r.step(e.step).exit_code, 0) << r.step(e.step).line;
  }

  const zot_checks::Open opens[] = {
      {4, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"},
      {5, "C:\\MISSION\\M01.BRF", "HD:M01.BRF"},
      {6, "C:\\mission\\m01.qmf", "HD:M01.QMF"},
      {7, "E:\\MISSION\\M02.QMF", "CD:M02.QMF"},  // not kept
      // Relative paths (current drive E:) are left alone.
      {9, "MISSION\\M01.QMF", "CD:M01.QMF"},
      {10, "\\MISSION\\M01.QMF", "CD:M01.QMF"},
      {12, "M01.QMF", "CD:M01.QMF"},
      {17, "E:\\MISSION\\M01.QMF", "CD:M01.QMF"},  // after /U
  };
  for (const auto& o : opens) zot_checks::expect_open(r, o);

  const std::string original = zot_checks::int21(r, 1);
  EXPECT_NE(zot_checks::int21(r, 4), original) << "ZOT C did not hook INT 21h";
  EXPECT_EQ(zot_checks::int21(r, 15), original) << "ZOT /U left the vector hooked";
  EXPECT_NE(r.step(0).out.find("free conventional memory"), std::string::npos) << r.step(0).out;
  EXPECT_EQ(r.step(18).out, r.step(0).out) << "ZOT /U did not give all memory back";
  // Resident, the copy owns its program block and no environment.
  zot_checks::expect_one_block(r, 13, zot_checks::int21(r, 4).substr(0, 4));
}

INSTANTIATE_TEST_SUITE_P(DosVersions, ZotInstall,
                         ::testing::Values(Version{0, 0}, Version{3, 0}, Version{2, 11}),
                         [](const ::testing::TestParamInfo<Version>& i) {
                           return i.param.major ? "Dos" + std::to_string(i.param.major) + "_" +
                                                      std::to_string(i.param.minor)
                                                : std::string("DosboxDefault");
                         });

}  // namespace
