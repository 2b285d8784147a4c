// A resident ZOT in DOSBox: what later command lines do to it (help,
// /UNLOAD), a program hooked in front of it, its memory given back low and
// high, a launcher where a removed copy was, the beep's length, and long
// runs of opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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
    EXPECT_EQ(r.step(i).exit_code, 2) << "ZOT is still in memory";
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
// a kept name is served, a later run finds the copy, the copy owns one
// block and no environment, and /U gives back all the memory it took.
TEST_P(ZotMemory, RemovalGivesAllMemoryBack) {
  REQUIRE_ZOT_AND_CLIENTS();
  const MemoryCase& c = GetParam();
  std::vector<std::string> names;
  for (int i = 1; i <= c.names; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
    names.push_back(name);
  }
  const std::string last = names.back();
  dosbox::Scenario s;
  s.mount('C', dosbox::mission_files(names, "HD"))
      .cdrom('E', dosbox::mission_files({last, "M02.QMF"}, "CD"))
      .timeout(std::chrono::milliseconds(30000));
  s.run("MEM")                                        // 0
      .run("MCBS")                                    // 1
      .run("OPENTEST /V")                             // 2
      .run(c.high ? "LH ZOT C" : "ZOT C")             // 3
      .run("MEM")                                     // 4
      .run("MCBS")                                    // 5
      .run("ZOT C")                                   // 6
      .run("OPENTEST E:\\MISSION\\" + last)           // 7
      .run("OPENTEST E:\\MISSION\\M02.QMF")           // 8
      .run("ZOT /U")                                  // 9
      .run("MEM")                                     // 10
      .run("MCBS")                                    // 11
      .run("OPENTEST /V");                            // 12
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(3).out, screen({" " + std::to_string(c.names) + "  found in C:\\MISSION\\*.*"}))
      << r.describe();
  EXPECT_EQ(r.step(6).out, screen({"ZOT already installed"})) << r.describe();
  zot_checks::expect_open(r, {7, "C:\\MISSION\\" + last, "HD:" + last});
  zot_checks::expect_open(r, {8, "E:\\MISSION\\M02.QMF", "CD:M02.QMF"});
  EXPECT_EQ(r.step(9).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(zot_checks::int21(r, 12), zot_checks::int21(r, 2));

  const std::string before = free_memory(r, 0);
  ASSERT_NE(before.find("free conventional memory"), std::string::npos) << r.step(0).out;
  ASSERT_NE(before.find("free upper memory"), std::string::npos) << r.step(0).out;
  EXPECT_NE(free_memory(r, 4), before) << "MEM did not see ZOT resident";
  EXPECT_EQ(free_memory(r, 10), before);
  // Resident, the copy owns its program block alone, its environment (in
  // upper memory after LH) given back; after /U the chain is as it was,
  // block for block.
  zot_checks::expect_one_block(r, 5, zot_checks::int21(r, 7).substr(0, 4));
  EXPECT_FALSE(zot_checks::memory_chain(r, 1).empty()) << r.step(1).out;
  EXPECT_EQ(r.step(11).out, r.step(1).out) << "the memory chain after /U";
}

INSTANTIATE_TEST_SUITE_P(Kept, ZotMemory,
                         ::testing::Values(MemoryCase{1, false}, MemoryCase{100, false}, MemoryCase{1, true},
                                           MemoryCase{100, true}),
                         [](const ::testing::TestParamInfo<MemoryCase>& i) {
                           return std::to_string(i.param.names) + (i.param.high ? "NamesHigh" : "NamesLow");
                         });

// The manual's cure for a folder changed after `ZOT C`, at the game's
// prompt (D:, the CD) with ZOT.COM in C:\ and not on the PATH. A kept file
// deleted from C:\MISSION stays kept: its open still goes to C: and fails
// (error 2), so the CD's copy cannot be read either. `zot /u` at D: finds
// no ZOT; `C:\ZOT /U` and `C:\ZOT C` there read the folder again, and the
// CD's file opens, while the file still on C: is still served.
TEST(ZotResident, AFileDeletedAfterInstallFailsOnCUntilZotReadsTheFolderAgain) {
  REQUIRE_ZOT_AND_CLIENTS();
  std::ifstream com(dosbox::zot_com_path(), std::ios::binary);
  ASSERT_TRUE(com) << dosbox::zot_com_path();
  dosbox::Files c = dosbox::mission_files({"M01.QMF", "M01.BRF"}, "HD");
  c["ZOT.COM"] = std::string{std::istreambuf_iterator<char>(com), std::istreambuf_iterator<char>()};
  dosbox::Result r = dosbox::Scenario()
                         .mount('C', c)
                         .cdrom('D', dosbox::mission_files({"M01.QMF", "M01.BRF"}, "CD"))
                         .with_zot(false)
                         .run("ZOT C")                         // 0, at C:\ as [autoexec] does
                         .shell("D:")                          // 1
                         .run("OPENTEST D:\\MISSION\\M01.QMF")  // 2
                         .shell("DEL C:\\MISSION\\M01.QMF")     // 3
                         .run("OPENTEST D:\\MISSION\\M01.QMF")  // 4
                         .run("zot /u")                        // 5
                         .run("C:\\ZOT /U")                    // 6
                         .run("C:\\ZOT C")                     // 7
                         .run("OPENTEST D:\\MISSION\\M01.QMF")  // 8
                         .run("OPENTEST D:\\MISSION\\M01.BRF")  // 9
                         .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  EXPECT_EQ(r.step(0).out, screen({" 2  found in C:\\MISSION\\*.*"})) << r.describe();
  zot_checks::expect_open(r, {2, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  auto f = dosbox::parse_fields(r.step(4).out);
  EXPECT_EQ(f["PATH"], "C:\\MISSION\\M01.QMF") << r.describe();
  EXPECT_EQ(f["OPEN"], "ERR 2");
  EXPECT_EQ(f["REGS"], "OK");
  EXPECT_NE(r.step(5).out.find("Illegal command: zot."), std::string::npos) << r.describe();
  EXPECT_EQ(r.step(6).out, screen({"ZOT removed"})) << r.describe();
  EXPECT_EQ(r.step(7).out, screen({" 1  found in C:\\MISSION\\*.*"})) << r.describe();
  zot_checks::expect_open(r, {8, "D:\\MISSION\\M01.QMF", "CD:M01.QMF"});
  zot_checks::expect_open(r, {9, "C:\\MISSION\\M01.BRF", "HD:M01.BRF"});
}

// `ZOT /U` gives a copy's memory back to DOS, which clears none of it. A
// launcher that DOS then loads at the copy's PSP, with an image shorter than
// the copy's, holds the rest of that image in its own block. Run from it,
// `ZOT C` installs, and `ZOT /U` finds nothing to remove and leaves the
// launcher's block alone.
TEST(ZotResident, ALauncherWhereARemovedCopyWasIsNoCopy) {
  REQUIRE_ZOT_AND_CLIENTS();
  dosbox::Result r = mission_session()
                         .run("OPENTEST /V")                  // 0
                         .run("ZOT C")                        // 1
                         .run("OPENTEST /V")                  // 2
                         .run("ZOT /U")                       // 3
                         .run("RUN T:\\ZOT.COM C")            // 4
                         .run("OPENTEST E:\\MISSION\\M01.QMF")  // 5
                         .run("ZOT /U")                       // 6
                         .run("RUN T:\\ZOT.COM /U")           // 7
                         .run("OPENTEST /V")                  // 8
                         .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  ASSERT_EQ(r.step(1).out, kInstalled) << r.describe();
  ASSERT_EQ(r.step(3).out, screen({"ZOT removed"})) << r.describe();

  // The premise: the launcher starts at the removed copy's PSP (its code
  // segment on the vector) and its image ends before the copy's signature.
  const std::string copy = zot_checks::int21(r, 2).substr(0, 4);
  const std::string launcher_lines = "EXEC=OK 0000\r\nPSP=" + copy + "\r\nOWNER=" + copy + "\r\n";
  for (size_t i : {4, 7}) {
    SCOPED_TRACE(r.step(i).line);
    auto f = dosbox::parse_fields(r.step(i).out);
    EXPECT_EQ(f["PSP"], copy) << "the launcher is not where the copy was: " << r.describe();
    EXPECT_EQ(f["OWNER"], f["PSP"]) << "the launcher's block is still its own";
    if (auto at = zot_checks::map_symbol("SignatureArea")) {
      EXPECT_LT(std::stoul(f["END"], nullptr, 16), *at) << "RUN's image covers the signature";
    }
    EXPECT_NE(r.step(i).out.find(launcher_lines), std::string::npos) << r.step(i).out;
  }

  EXPECT_EQ(r.step(4).out.substr(0, kInstalled.size()), kInstalled) << r.describe();
  zot_checks::expect_open(r, {5, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"});
  EXPECT_EQ(r.step(6).out, screen({"ZOT removed"})) << r.describe();
  const std::string not_installed = screen({"ZOT not installed"});
  EXPECT_EQ(r.step(7).out.substr(0, not_installed.size()), not_installed) << r.describe();
  EXPECT_EQ(zot_checks::int21(r, 8), zot_checks::int21(r, 0));
}

// The beep lasts one BIOS tick length, 65,536 timer clocks, however a game
// has set timer channel 0 and whether or not the BIOS tick moves meanwhile.
// OPENTIME measures it from IRQ 0 to within one divisor; DOSBox's slow first
// polls may add a few per cent.
TEST(ZotResident, BeepLastsOneTickLengthWhateverTheGameMadeOfTheTimer) {
  REQUIRE_ZOT_AND_CLIENTS();
  struct Case {
    const char* what;
    unsigned mode, divisor, every;
  } cases[] = {
      {"20 times the BIOS rate, square wave", 3, 3277, 20},
      {"1 kHz, rate generator", 2, 1193, 55},
      {"1 kHz, every interrupt to the BIOS tick", 3, 1193, 1},
      {"BIOS tick stalled", 3, 3277, 0},
      {"BIOS tick stalled, rate generator", 2, 1193, 0},
  };
  dosbox::Scenario s = mission_session();
  s.run("ZOT C");
  for (const Case& c : cases)
    s.run("OPENTIME " + std::to_string(c.mode) + " " + std::to_string(c.divisor) + " " +
          std::to_string(c.every) + " E:\\MISSION\\M01.QMF");
  s.run("OPENTIME 3 1193 55 E:\\MISSION\\M02.QMF");  // not kept: no beep
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  ASSERT_EQ(r.step(0).out, kInstalled) << r.describe();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    auto f = dosbox::parse_fields(r.step(1 + i).out);
    ASSERT_EQ(f["OPEN"], "OK") << r.describe();
    const unsigned long beep = std::stoul(f["BEEP"]);
    EXPECT_GE(beep, 65536ul - c.divisor) << r.step(1 + i).out;
    EXPECT_LE(beep, 65536ul * 115 / 100 + c.divisor) << r.step(1 + i).out;
    EXPECT_EQ(f["TICKS"] == "0", c.every == 0) << r.step(1 + i).out;
  }
  auto f = dosbox::parse_fields(r.step(1 + std::size(cases)).out);
  EXPECT_EQ(f["OPEN"], "OK");
  EXPECT_EQ(f["BEEP"], "0");
}

// Runs of 20 redirected opens, with timer channel 0 as the BIOS left it,
// after one single-byte read of port 40h (then again in a later program
// that reads nothing), in mode 2 with low byte only at reload 200, and in
// mode 2 at reload 60. Each beep lasts one tick length (T timer interrupts,
// 65,536 / reload) and at most half a tick length more, so the run's
// interrupts number at least 20 T and at most 1.5 x 20 T + 2.
TEST(ZotResident, EveryBeepLastsATickLengthWhateverChannelZeroHolds) {
  REQUIRE_ZOT_AND_CLIENTS();
  constexpr unsigned kOpens = 20;
  struct Case {
    const char* way;
    unsigned reload;  // 65536 for the BIOS's
  } cases[] = {{"BIOS", 65536}, {"READ", 65536}, {"BIOS", 65536}, {"L200", 200}, {"W60", 60}};
  dosbox::Scenario s = mission_session();
  s.timeout(std::chrono::milliseconds(60000)).run("ZOT C");
  for (const Case& c : cases)
    s.run(std::string("BEEPRUN ") + c.way + " " + std::to_string(kOpens) + " E:\\MISSION\\M01.QMF");
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  ASSERT_EQ(r.step(0).out, kInstalled) << r.describe();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.way);
    auto f = dosbox::parse_fields(r.step(1 + i).out);
    EXPECT_EQ(f["REDIRECTED"], std::to_string(kOpens)) << r.step(1 + i).out;
    const double perTick = 65536.0 / c.reload, irqs = std::stod(f["IRQS"]);
    EXPECT_GE(irqs, kOpens * perTick) << r.step(1 + i).out;
    EXPECT_LE(irqs, 1.5 * kOpens * perTick + 2) << r.step(1 + i).out;
  }
}

// Long runs of opens: 2000 of a plain name and 200 of a kept one, each of
// which beeps one BIOS tick length (55 ms).
TEST(ZotResident, ThousandsOfOpensAllLandAndKeepRegisters) {
  REQUIRE_ZOT_AND_CLIENTS();
  struct Case {
    const char* name;
    int opens;
    const char* path_after;
    const char* data;
  } cases[] = {{"M01.QMF", 200, "C:\\MISSION\\M01.QMF", "HD:M01.QMF"},
               {"M02.QMF", 2000, "E:\\MISSION\\M02.QMF", "CD:M02.QMF"}};
  dosbox::Scenario s = mission_session();
  s.timeout(std::chrono::milliseconds(60000)).run("ZOT C");
  for (const auto& c : cases)
    s.run("OPENTEST /N " + std::to_string(c.opens) + " E:\\MISSION\\" + c.name);
  dosbox::Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  EXPECT_EQ(r.step(0).out, kInstalled) << r.describe();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto f = dosbox::parse_fields(r.step(1 + i).out);
    EXPECT_EQ(f["PATH"], cases[i].path_after);
    EXPECT_EQ(f["OK"], std::to_string(cases[i].opens)) << r.describe();
    EXPECT_EQ(f["FAILED"], "0");
    EXPECT_EQ(f["DATA"], cases[i].data);
    EXPECT_EQ(f["SAME"], std::to_string(cases[i].opens));
    EXPECT_EQ(f["REGS"], "OK");
    EXPECT_EQ(r.step(1 + i).exit_code, 0);
  }
}

}  // namespace
