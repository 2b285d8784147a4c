// ZOT's exit codes in DOSBox, as a batch file's IF ERRORLEVEL sees them,
// under DOSBox's own DOS 5 and under `ver set 2 11`: 0 for every run that
// leaves what was asked, 1 no files, 2 a copy that cannot be removed, 3 too
// little memory (at the entry, and after the count for an install).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

using zot_checks::Version;

// text is pattern, where each '#' in pattern stands for a decimal number.
bool matches(const std::string& pattern, const std::string& text) {
  size_t t = 0;
  for (char p : pattern) {
    if (p != '#') {
      if (t == text.size() || text[t] != p) return false;
      ++t;
      continue;
    }
    const size_t start = t;
    while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t]))) ++t;
    if (t == start) return false;
  }
  return t == text.size();
}

class ZotExitCodes : public ::testing::TestWithParam<Version> {};

// One session, each row run after the ones before it. A row with a block
// runs ZOT.COM from LEAVE in a program block of that many paragraphs: one
// short of what the entry or an install asks, or just what an install
// asks. LEAVE ends with the child's exit code.
TEST_P(ZotExitCodes, EachOutcomeEndsWithItsCode) {
  REQUIRE_ZOT_AND_CLIENTS();
  const auto mem = zot_checks::memory_figures();
  if (!mem) GTEST_SKIP() << "no zot.map beside " << dosbox::zot_com_path();
  std::vector<std::string> many;
  for (int i = 1; i <= 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
    many.push_back(name);
  }

  // DOS 2 has no CD-ROM extensions to ask: every install there prints the
  // no-CD lines.
  const bool dos2 = GetParam().major == 2;
  const auto fallback = [dos2](char install) { return dos2 ? zot_text::crlf(zot_text::no_cd(install)) : ""; };
  const std::string installed = screen({" 1  found in C:\\MISSION\\*.*"}) + fallback('C'),
                    removed = screen({"ZOT removed"}), not_installed = screen({"ZOT not installed"}),
                    unable = screen({"Unable to remove ZOT.  Re-boot now!"});
  const struct Row {
    std::string line, out;  // '#' in out: a number
    int code;
    unsigned block = 0;  // run in a program block of so many paragraphs
  } rows[] = {
      {"ZOT /?", zot_text::screen_with_help(), 0},
      {"ZOT /U", not_installed, 0},
      {"ZOT -u", not_installed, 0},
      {"ZOT D",
       zot_text::screen_with_help({"No files found in D:\\MISSION\\*.* -> checking D:\\CLASSIC\\*.*",
                                   "Error -> no files found in D:\\CLASSIC\\*.*"}),
       1},
      // An install a paragraph short of its store: nothing stays.
      {"ZOT C", screen({" 1  found in C:\\MISSION\\*.*", "ZOT needs more free memory."}), 3, mem->install - 1},
      {"ZOT -U", not_installed, 0},
      // In the least memory an install takes, 150 names do not all fit.
      {"ZOT F",
       screen({" 150  found in F:\\MISSION\\*.*", "Warning -> only # names kept, the rest are ignored"}) +
           fallback('F'),
       0, mem->install},
      {"ZOT -U", removed, 0},
      {"ZOT C", installed, 0},
      {"ZOT C", screen({"ZOT already installed"}), 0},
      // A paragraph short of the image: the line alone, before the banner,
      // and the copy stays.
      {"ZOT /U", "ZOT needs more free memory.\r\n", 3, mem->entry - 1},
      {"ZOT c -u", removed, 0},
      {"ZOT C", installed, 0},
      {"HOOKER", "HOOKED\r\n", 0},
      {"ZOT /U", unable, 2},
      {"ZOT C-U", unable, 2},
  };

  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files({"M01.QMF"}, "HD"))
      .mount('D')
      .mount('F', dosbox::mission_files(many, "HD"))
      .cdrom('E', dosbox::mission_files({"M01.QMF"}, "CD"));
  if (GetParam().major) s.dos_version(GetParam().major, GetParam().minor);
  for (const Row& row : rows) s.run(row.block ? zot_checks::in_block(row.block, row.line.substr(4)) : row.line);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + r.step(i).line);
    const std::string out = row.block ? zot_checks::launched(r, i).out : r.step(i).out;
    EXPECT_TRUE(matches(row.out, out)) << "expected (# a number):\n" << dosbox::escape_bytes(row.out) << "\n"
                                       << r.describe();
    EXPECT_EQ(r.step(i).exit_code, row.code);
    if (row.block) zot_checks::expect_block(r, i, row.block);
  }
}

INSTANTIATE_TEST_SUITE_P(DosVersions, ZotExitCodes, ::testing::Values(Version{0, 0}, Version{2, 11}),
                         [](const ::testing::TestParamInfo<Version>& i) {
                           return i.param.major ? "Dos" + std::to_string(i.param.major) + "_" +
                                                      std::to_string(i.param.minor)
                                                : std::string("DosboxDefault");
                         });

}  // namespace
