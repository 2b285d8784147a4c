// ZOT in little memory, in DOSBox: LEAVE runs ZOT.COM in a program block
// of an exact size, the figures from ZOT.COM's size and the linker map.
// The removal, the help and a second ZOT C work in the PSP and the file
// and 56 paragraphs; a paragraph short of the image each says only that it
// needs more memory and leaves the copy; an install works, and serves, in
// the image and a 2 KB store.
#include <gtest/gtest.h>

#include "harness.h"
#include "zot_checks.h"
#include "zot_text.h"

using zot_text::screen;

namespace {

TEST(ZotLowMemory, RemovalHelpAndASecondRunNeedOnlyTheImage) {
  REQUIRE_ZOT_AND_CLIENTS();
  const auto mem = zot_checks::memory_figures();
  if (!mem) GTEST_SKIP() << "no zot.map beside " << dosbox::zot_com_path();
  const unsigned spare = mem->loaded + 56;
  ASSERT_LE(mem->entry, spare) << "the image asks more than 56 paragraphs past the file";
  using zot_checks::in_block;

  const std::string installed = screen({" 1  found in C:\\MISSION\\*.*"}),
                    already = screen({"ZOT already installed"}), removed = screen({"ZOT removed"}),
                    refused = "ZOT needs more free memory.\r\n";
  const struct Row {
    std::string line, out;
    int code;
    unsigned block;  // 0: run as is
  } rows[] = {
      {"OPENTEST /V", "", 0, 0},  // 0: DOS's vector
      {"ZOT C", installed, 0, 0},
      {"OPENTEST /V", "", 0, 0},  // 2: the copy's
      {"ZOT /?", zot_text::screen_with_help(), 0, spare},
      {"ZOT C", already, 0, spare},
      {"ZOT /?", refused, 3, mem->entry - 1},
      {"ZOT C", refused, 3, mem->entry - 1},
      {"OPENTEST /V", "", 0, 0},  // 7: still the copy's
      {"ZOT /U", removed, 0, spare},
      {"OPENTEST /V", "", 0, 0},  // 9: DOS's again
      {"ZOT C", installed, 0, 0},
      {"ZOT C", already, 0, mem->entry},
      {"ZOT /U", removed, 0, mem->entry},
      {"ZOT C", installed, 0, mem->install},
      {"OPENTEST E:\\MISSION\\M01.QMF", "", 0, 0},  // 14
      {"MCBS", "", 0, 0},                          // 15
      {"ZOT /U", removed, 0, 0},
  };

  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files({"M01.QMF"}, "HD")).cdrom('E', dosbox::mission_files({"M01.QMF"}, "CD"));
  for (const Row& row : rows) s.run(row.block ? in_block(row.block, row.line.substr(4)) : row.line);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    if (row.out.empty()) continue;
    SCOPED_TRACE("step " + std::to_string(i) + ": " + r.step(i).line);
    EXPECT_EQ(row.block ? zot_checks::launched(r, i).out : r.step(i).out, row.out) << r.describe();
    EXPECT_EQ(r.step(i).exit_code, row.code);
    if (row.block) zot_checks::expect_block(r, i, row.block);
  }
  const std::string dos = zot_checks::int21(r, 0), copy = zot_checks::int21(r, 2);
  EXPECT_NE(copy, dos);
  EXPECT_EQ(zot_checks::int21(r, 7), copy) << "a refused run changed the vector";
  EXPECT_EQ(zot_checks::int21(r, 9), dos) << "the removal in little memory left the vector hooked";
  // Installed in the least memory an install takes, the copy serves and
  // owns its one block.
  zot_checks::expect_open(r, {14, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  zot_checks::expect_one_block(r, 15, zot_checks::int21(r, 14).substr(0, 4));
}

}  // namespace
