// ZOT's help screen, for every spelling that asks for it.
#include <gtest/gtest.h>

#include "harness.h"
#include "zot_text.h"

namespace {

TEST(ZotHelp, EveryHelpSpellingPrintsTheHelpScreen) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  const std::string expected = zot_text::screen_with_help();

  // Covers mixed case, a ? after another letter and help with letters stuck on, not just the plain
  // switch.
  const char* const spellings[] = {"ZOT /?", "ZOT ?", "ZOT help", "ZOT HeLp", "ZOT d?", "ZOT helpme"};
  dosbox::Scenario s;
  s.mount('C');
  for (const char* line : spellings) s.run(line);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  // The loop above adds one run per spelling and no other step, so step i belongs to spellings[i].
  for (size_t i = 0; i < std::size(spellings); ++i) {
    SCOPED_TRACE(spellings[i]);
    EXPECT_EQ(r.step(i).out, expected);
    EXPECT_EQ(r.step(i).exit_code, 0);
  }
}

}  // namespace
