// ZOT's help screen, for every spelling that asks for it.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const char* const kHelpLines[] = {
    "",
    "ZOT Quendo Collectors CD Custom Mission Support TSR",
    "",
    "Written by the ZOT developers",
    "Freeware - copy and share freely",
    "",
    " For use with Tolvenar's Quendo Collectors CD",
    "",
    " Create a directory on the root directory of the hard drive",
    " where you want to keep your custom missions called \\MISSION",
    " For example:",
    "     C:\\ md MISSION",
    " would create the directory C:\\MISSION.  Then copy all your",
    " custom mission files *.QMF and *.BRF into that directory.",
    "",
    "    Syntax:",
    "           C:\\>ZOT {drive} {/u}",
    "    drive = disk drive containing the \\MISSION directory",
    "       /u = Uninstall",
    "",
};

TEST(ZotHelp, EveryHelpSpellingPrintsTheHelpScreen) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  std::string expected;
  for (const char* line : kHelpLines) expected += std::string(line) + "\r\n";

  const char* const spellings[] = {"ZOT /?", "ZOT ?", "ZOT help", "ZOT HeLp", "ZOT d?", "ZOT helpme"};
  dosbox::Scenario s;
  s.mount('C');
  for (const char* line : spellings) s.run(line);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  for (size_t i = 0; i < std::size(spellings); ++i) {
    SCOPED_TRACE(spellings[i]);
    EXPECT_EQ(r.step(i).out, expected);
    EXPECT_EQ(r.step(i).exit_code, 0);
  }
}

}  // namespace
