// ZOT resident in DOSBox: an open of a kept name on the CD goes to the hard
// drive's \MISSION copy, other names stay on the CD, the caller's registers
// survive, and /U puts the INT 21h vector and the CD opens back.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct Version {
  int major, minor;  // 0 0: DOSBox's own 5.0
};

void PrintTo(const Version& v, std::ostream* os) {
  if (v.major)
    *os << "DOS " << v.major << "." << v.minor;
  else
    *os << "DOSBox's default DOS version";
}

class ZotInstall : public ::testing::TestWithParam<Version> {};

TEST_P(ZotInstall, RedirectsKeptNamesUntilRemoved) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  if (!dosbox::have_clients()) GTEST_SKIP() << "DOS test clients not built";
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files({"M01.QMF", "M01.BRF"}, "HD"))
      .cdrom('E', dosbox::mission_files({"M01.QMF", "M01.BRF", "M02.QMF"}, "CD"));
  if (GetParam().major) s.dos_version(GetParam().major, GetParam().minor);
  s.run("OPENTEST /V")                     // 0
      .run("ZOT C")                        // 1
      .run("OPENTEST E:\\MISSION\\M01.QMF")  // 2
      .run("OPENTEST E:\\MISSION\\M01.BRF")  // 3
      .run("OPENTEST E:\\MISSION\\M02.QMF")  // 4
      .run("ZOT /U")                       // 5
      .run("OPENTEST /V")                  // 6
      .run("OPENTEST E:\\MISSION\\M01.QMF");  // 7
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  struct Expect {
    size_t step;
    const char* data;
  } opens[] = {{2, "HD:M01.QMF"}, {3, "HD:M01.BRF"}, {4, "CD:M02.QMF"}, {7, "CD:M01.QMF"}};
  for (const auto& e : opens) {
    SCOPED_TRACE(r.step(e.step).line);
    auto f = dosbox::parse_fields(r.step(e.step).out);
    EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u) << r.describe();
    EXPECT_EQ(f["DATA"], e.data) << r.describe();
    EXPECT_EQ(f["REGS"], "OK") << r.describe();
  }
  const std::string original = dosbox::parse_fields(r.step(0).out)["INT21"];
  EXPECT_NE(dosbox::parse_fields(r.step(2).out)["INT21"], original) << "ZOT C did not hook INT 21h";
  EXPECT_EQ(dosbox::parse_fields(r.step(6).out)["INT21"], original) << "ZOT /U left the vector hooked";
}

INSTANTIATE_TEST_SUITE_P(DosVersions, ZotInstall,
                         ::testing::Values(Version{0, 0}, Version{3, 0}, Version{2, 11}),
                         [](const ::testing::TestParamInfo<Version>& i) {
                           return i.param.major ? "Dos" + std::to_string(i.param.major) + "_" +
                                                      std::to_string(i.param.minor)
                                                : std::string("DosboxDefault");
                         });

}  // namespace
