// The manual's quotes of ZOT's output: each is what ZOT.COM prints under
// DOSBox, so the manual (build/ZOT.TXT, the version filled in) cannot drift
// from the program. A quote in the manual is the lines as ZOT prints them,
// each indented by the same number of spaces (two or more); an empty line
// is empty. To check another quote, or another command the manual says
// prints a quoted line, add a row to kQuotes. Each run has the CD mounted
// as D:, as the manual's set-up has it, unless the row says there is none.
// And the first screen's lines, typed as they stand, take a player from
// the release's ZOT.COM and a floppy of missions to the game's beeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "harness.h"
#include "zot_text.h"

namespace {

struct Quote {
  const char* name;
  dosbox::Files drive_c;           // the hard drive's files
  std::vector<std::string> steps;  // run in order; the last one is quoted
  std::vector<std::string> lines;  // what the manual shows, as ZOT prints it
  bool no_cd = false;              // no CD mounted: ZOT knows none
};

dosbox::Files Names(const char* dir, int count) {
  dosbox::Files f;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const std::string stem = "M" + std::string(2 - n.size(), '0') + n;
    f[std::string(dir) + "\\" + stem + ".QMF"] = "mission " + stem;
    f[std::string(dir) + "\\" + stem + ".BRF"] = "briefing " + stem;
  }
  return f;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

dosbox::Files Merged(dosbox::Files a, const dosbox::Files& b) {
  a.insert(b.begin(), b.end());
  return a;
}

const Quote kQuotes[] = {
    {"InstallScreen", Names("MISSION", 1), {"ZOT C"},
     Concat(zot_text::kBanner, {" 2  found in C:\\MISSION\\*.*"})},
    {"HelpText", {}, {"ZOT /?"}, zot_text::kHelp},
    {"CountLine", Names("MISSION", 6), {"ZOT C"}, {" 12  found in C:\\MISSION\\*.*"}},
    {"CheckingClassic", Names("CLASSIC", 1), {"ZOT C"},
     {"No files found in C:\\MISSION\\*.* -> checking C:\\CLASSIC\\*.*"}},
    {"NoFiles", {}, {"ZOT C"}, {"Error -> no files found in C:\\CLASSIC\\*.*"}},
    {"NoDrive", {}, {"ZOT"}, {"No files found in :\\MISSION\\*.* -> checking :\\CLASSIC\\*.*"}},
    {"AlreadyInstalled", Names("MISSION", 1), {"ZOT C", "ZOT C"}, {"ZOT already installed"}},
    {"Removed", Names("MISSION", 1), {"ZOT C", "ZOT /U"}, {"ZOT removed"}},
    {"NotInstalled", {}, {"ZOT /U"}, {"ZOT not installed"}},
    {"UnableToRemove", Names("MISSION", 1), {"ZOT C", "HOOKER", "ZOT /U"},
     {"Unable to remove ZOT.  Re-boot now!"}},
    // Every file counts: one mission, its briefing and a pack's two texts.
    {"EveryFileCounts",
     Merged(Names("MISSION", 1), {{"MISSION\\README.TXT", "readme"}, {"MISSION\\FILE_ID.DIZ", "pack"}}),
     {"ZOT C"}, {" 4  found in C:\\MISSION\\*.*"}},
    // DOSBox with the MISSION folder itself mounted: the files lie at C:\.
    {"MissionFolderAsDrive", {{"M01.QMF", "mission M01"}, {"M01.BRF", "briefing M01"}}, {"ZOT C"},
     {"No files found in C:\\MISSION\\*.* -> checking C:\\CLASSIC\\*.*",
      "Error -> no files found in C:\\CLASSIC\\*.*"}},
    // A switch typed another way is taken as the drive.
    {"SwitchTypedAnotherWay", {}, {"ZOT /h"},
     {"No files found in /H:\\MISSION\\*.* -> checking /H:\\CLASSIC\\*.*",
      "Error -> no files found in /H:\\CLASSIC\\*.*"}},
    // -U is /U: it removes a copy, and with none says so.
    {"DashURemoves", Names("MISSION", 1), {"ZOT C", "ZOT -u"}, {"ZOT removed"}},
    {"DashUWithNoCopy", Names("MISSION", 1), {"ZOT -u"}, {"ZOT not installed"}},
    // ZOT C /U is ZOT /U: it removes a copy, and installs none.
    {"DriveAndSwitchRemoves", Names("MISSION", 1), {"ZOT C", "ZOT C /U"}, {"ZOT removed"}},
    {"DriveAndSwitchInstallsNothing", Names("MISSION", 1), {"ZOT C /U", "ZOT /U"}, {"ZOT not installed"}},
    // The CD's own letter is refused; with no CD known, the fall-back's lines.
    {"CdLetter", Names("MISSION", 1), {"ZOT D"}, {zot_text::cd_letter_error("D:")}},
    {"NoCdKnown", Names("MISSION", 1), {"ZOT C"}, zot_text::no_cd('C'), true},
};

// The CD as the manual has it: D:, its own copies of the missions.
const dosbox::Files kCd = {{"MISSION\\M01.QMF", "CD-ROM:M01.QMF"}, {"MISSION\\M01.BRF", "CD-ROM:M01.BRF"}};

std::vector<std::string> ReadManual() {
  std::ifstream in(ZOT_MANUAL_PATH, std::ios::binary);
  return dosbox::lines_of({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}


// Without the empty lines at either end: a quote stands between blank lines.
std::vector<std::string> Trimmed(std::vector<std::string> v) {
  while (!v.empty() && v.back().empty()) v.pop_back();
  while (!v.empty() && v.front().empty()) v.erase(v.begin());
  return v;
}

bool Contains(const std::vector<std::string>& text, const std::vector<std::string>& block) {
  for (size_t i = 0; i + block.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < block.size() && text[i + k] == block[k]) ++k;
    if (k == block.size()) return true;
  }
  return false;
}

// The block somewhere in the manual, every line indented alike.
bool ManualQuotes(const std::vector<std::string>& manual, const std::vector<std::string>& block) {
  for (size_t indent = 2; indent <= 8; ++indent) {
    std::vector<std::string> shifted;
    for (const auto& l : block) shifted.push_back(l.empty() ? l : std::string(indent, ' ') + l);
    if (Contains(manual, shifted)) return true;
  }
  return false;
}

std::string Show(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  |" + l + "\n";
  return s;
}

class ManualQuote : public ::testing::TestWithParam<Quote> {};

TEST_P(ManualQuote, IsWhatZotPrints) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  if (!dosbox::have_clients()) GTEST_SKIP() << "test clients not built";
  const std::vector<std::string> manual = ReadManual();
  ASSERT_FALSE(manual.empty()) << ZOT_MANUAL_PATH << " missing: run make";

  const Quote& q = GetParam();
  const std::vector<std::string> block = Trimmed(q.lines);
  dosbox::Scenario s;
  s.mount('C', q.drive_c);
  if (!q.no_cd) s.cdrom('D', kCd);
  for (const auto& step : q.steps) s.run(step);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  const std::vector<std::string> printed = dosbox::lines_of(r.step(q.steps.size() - 1).out);

  EXPECT_TRUE(Contains(printed, block)) << "ZOT.COM does not print the lines:\n"
                                        << Show(block) << "it prints:\n" << Show(printed);
  EXPECT_TRUE(ManualQuotes(manual, block)) << ZOT_MANUAL_PATH << " does not quote, indented alike:\n"
                                           << Show(block);
}

INSTANTIATE_TEST_SUITE_P(Manual, ManualQuote, ::testing::ValuesIn(kQuotes),
                         [](const ::testing::TestParamInfo<Quote>& p) { return std::string(p.param.name); });

// The warning line's number depends on how much room ZOT.COM has: the
// manual quotes it with 1000, the words as ZOT prints them.
TEST(ManualQuoteOfTheWarning, IsWhatZotPrintsButTheNumber) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  const std::vector<std::string> manual = ReadManual();
  ASSERT_FALSE(manual.empty()) << ZOT_MANUAL_PATH << " missing: run make";
  dosbox::Files files;
  for (int i = 1; i <= 3200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
    files[std::string("MISSION\\") + name] = "x";
  }
  dosbox::Scenario s;
  s.mount('C', files).cdrom('D', kCd).timeout(std::chrono::milliseconds(60000));
  s.run("ZOT C");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  const std::vector<std::string> printed = Trimmed(dosbox::lines_of(r.step(0).out));
  ASSERT_FALSE(printed.empty());
  std::string warning = printed.back();
  const std::string head = "Warning -> only ";
  ASSERT_EQ(warning.compare(0, head.size(), head), 0) << Show(printed);
  // The manual's figure of names that fit at 64 KB, as ZOT kept them here.
  const std::string kept = warning.substr(head.size(), warning.find(' ', head.size()) - head.size());
  const std::string figure = kept.size() > 3 ? kept.substr(0, kept.size() - 3) + "," + kept.substr(kept.size() - 3, 2)
                                             : kept;
  std::string text;
  for (const auto& l : manual) text += l + " ";
  EXPECT_NE(text.find("about " + figure), std::string::npos)
      << "ZOT kept " << kept << " names of 12 characters: the manual's \"about " << figure << "0\" is due";
  const size_t digits = warning.find(' ', head.size());
  ASSERT_NE(digits, std::string::npos);
  warning.replace(head.size(), digits - head.size(), "1000");
  EXPECT_TRUE(ManualQuotes(manual, {warning})) << ZOT_MANUAL_PATH << " does not quote:\n" << Show({warning});
}

// The first screen's typed lines (indented, starting with a command): the
// left column in order, and the commands of the right column, which
// copy the missions from the floppy's root instead.
struct FirstScreen {
  std::vector<std::string> left, right;
};

FirstScreen FirstScreenCommands(const std::vector<std::string>& manual) {
  FirstScreen f;
  for (size_t i = 0; i < manual.size() && i < 24; ++i) {
    const std::string& l = manual[i];
    if (l.compare(0, 5, "     ") != 0) continue;
    std::vector<std::string> parts;  // split at runs of two or more spaces
    size_t at = l.find_first_not_of(' ');
    while (at != std::string::npos) {
      size_t end = l.find("  ", at);
      parts.push_back(l.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? end : l.find_first_not_of(' ', end);
    }
    for (size_t k = 0; k < parts.size(); ++k) {
      std::string c = parts[k];
      if (c.rfind("COPY ", 0) != 0 && c.rfind("MD ", 0) != 0 && c.rfind("ZOT ", 0) != 0) continue;
      if (c.size() > 4 && c.compare(c.size() - 4, 4, " and") == 0) c.resize(c.size() - 4);
      (k == 0 ? f.left : f.right).push_back(c);
    }
  }
  return f;
}

// A floppy as the release and a mission pack come: ZOT.COM at its root,
// the missions in \MISSION or at the root. C: is empty, the CD is D:, and
// ZOT.COM is nowhere on the PATH: only the first screen's lines put it
// where ZOT C finds it. The game then loads both files from C:.
TEST(ManualFirstScreen, TakesAPlayerFromTheFloppyToTheBeeps) {
  if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built";
  if (!dosbox::have_clients()) GTEST_SKIP() << "test clients not built";
  const std::vector<std::string> manual = ReadManual();
  ASSERT_FALSE(manual.empty()) << ZOT_MANUAL_PATH << " missing: run make";
  const FirstScreen f = FirstScreenCommands(manual);
  ASSERT_FALSE(f.left.empty()) << "no typed lines in the first 24 lines";
  ASSERT_EQ(f.left.back(), "ZOT C") << "the first screen's lines end with ZOT C";

  std::ifstream com(dosbox::zot_com_path(), std::ios::binary);
  const std::string zot{std::istreambuf_iterator<char>(com), std::istreambuf_iterator<char>()};
  const std::string count = " 2  found in C:\\MISSION\\*.*";
  EXPECT_TRUE(ManualQuotes({manual.begin(), manual.begin() + std::min<size_t>(24, manual.size())}, {count}))
      << "the first screen does not quote the count line:\n" << Show({count});

  for (const char* dir : {"MISSION\\", ""}) {
    SCOPED_TRACE(std::string("missions at A:\\") + dir);
    // From the root, the right column's COPY lines stand in for the left
    // column's copies from A:\MISSION.
    std::vector<std::string> typed;
    bool replaced = false;
    for (const std::string& c : f.left) {
      if (*dir || c.find("A:\\MISSION\\") == std::string::npos) typed.push_back(c);
      else if (!replaced) typed.insert(typed.end(), f.right.begin(), f.right.end()), replaced = true;
    }
    ASSERT_TRUE(*dir || replaced) << "the first screen copies missions from A:\\MISSION only";

    dosbox::Scenario s;
    s.mount('C', {})
        .floppy('A', {{"ZOT.COM", zot},
                      {std::string(dir) + "M01.QMF", "FLOPPY:M01.QMF"},
                      {std::string(dir) + "M01.BRF", "FLOPPY:M01.BRF"}})
        .cdrom('D', kCd)
        .start_drive('C')
        .with_zot(false);
    for (const std::string& c : typed) s.run(c);
    s.shell("D:").run("GAME");
    dosbox::Result r = s.execute();
    ASSERT_TRUE(r.finished) << r.describe();

    const size_t zot_step = typed.size() - 1, game = typed.size() + 1;  // after the shell line D:
    EXPECT_EQ(r.step(zot_step).out, zot_text::screen({count})) << r.describe();
    EXPECT_EQ(r.step(zot_step).exit_code, 0);
    const std::string& played = r.step(game).out;
    EXPECT_NE(played.find("M01.QMF  from C:  FLOPPY:M01.QMF"), std::string::npos) << played;
    EXPECT_NE(played.find("M01.BRF  from C:  FLOPPY:M01.BRF"), std::string::npos) << played;
    EXPECT_EQ(r.step(game).exit_code, 0) << played;
  }
}

}  // namespace
