// Tests of the DOSBox rig itself, with our own clients and no ZOT: opens
// reach the file and keep registers, exit codes come back whole, the time
// bound ends a hung run, DOS versions and shell lines take effect.
#include <gtest/gtest.h>

#include "harness.h"

using dosbox::Result;
using dosbox::Scenario;

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself; in a helper, the test would carry on. The do/while makes it a single statement that
// takes a semicolon.
#define REQUIRE_CLIENTS()                                                                  \
  do {                                                                                     \
    if (!dosbox::have_clients())                                                           \
      GTEST_SKIP() << "DOS test clients not built in " << dosbox::clients_dir()            \
                   << " (make host builds them)";                                          \
  } while (0)

// 70 bytes with CR LF, NUL and high bytes: OPENTEST shows the first 60.
const std::string kPlain = std::string("plain file\r\n") + std::string("\x00\x01\xff", 3) +
                           std::string(55, 'x') + "TAIL";

TEST(DosboxRig, OpenTestReadsPlainFilesAndKeepsRegisters) {
  REQUIRE_CLIENTS();
  // Each builder call returns the same Scenario by reference, and the temporary lives until the
  // end of this full expression, so execute() still sees every mount and step.
  Result r = Scenario()
                 .mount('C', {{"DATA\\PLAIN.BIN", kPlain}})
                 .cdrom('E', {{"MISSION\\M01.QMF", "CD:M01.QMF"}})
                 .run("OPENTEST C:\\DATA\\PLAIN.BIN")
                 .run("OPENTEST E:\\MISSION\\M01.QMF")
                 .run("LH OPENTEST c:\\data\\plain.bin")
                 .run("OPENTEST C:\\DATA\\NONE.BIN")
                 .run("OPENTEST /V")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  // The 60 bytes are the 12 of the text line, the 3 binary ones and 45 of the x's, so TAIL must
  // not show up in DATA.
  const std::string data60 = dosbox::escape_bytes(kPlain.substr(0, 60));
  struct Case {
    size_t step;
    const char* path;
    std::string data;
  } cases[] = {{0, "C:\\DATA\\PLAIN.BIN", data60},
               {1, "E:\\MISSION\\M01.QMF", "CD:M01.QMF"},
               {2, "c:\\data\\plain.bin", data60}};
  // Step 2 gives its path in lower case and runs through LH: PATH must echo the path as typed,
  // while the open still finds the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(r.step(c.step).line);
    auto f = dosbox::parse_fields(r.step(c.step).out);
    EXPECT_EQ(f["PATH"], c.path);
    // rfind with position 0 is a prefix test; what follows "OK " is left open.
    EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u) << f["OPEN"];
    EXPECT_EQ(f["DATA"], c.data);
    EXPECT_EQ(f["REGS"], "OK");
    EXPECT_EQ(r.step(c.step).exit_code, 0);
  }
  // Exact layout once, for the line order and CR LF.
  const auto& out = r.step(1).out;
  // OPEN and INT21 are taken from the output under test, because their values are not fixed here;
  // everything around them must match exactly.
  auto f = dosbox::parse_fields(out);
  EXPECT_EQ(out, "PATH=E:\\MISSION\\M01.QMF\r\nOPEN=" + f["OPEN"] + "\r\nDATA=CD:M01.QMF\r\nREGS=OK\r\nINT21=" +
                     f["INT21"] + "\r\n");

  auto missing = dosbox::parse_fields(r.step(3).out);
  EXPECT_EQ(missing["OPEN"], "ERR 2");  // file not found
  // count() is used because operator[] would insert an empty DATA and hide whether the line was
  // printed.
  EXPECT_EQ(missing.count("DATA"), 0u);
  EXPECT_EQ(missing["REGS"], "OK");
  EXPECT_EQ(r.step(3).exit_code, 1);

  // With /V the vector is the only line. It equals the one step 1 saw, so the steps in between
  // left INT 21h as it was.
  EXPECT_EQ(r.step(4).out, "INT21=" + f["INT21"] + "\r\n");
}

TEST(DosboxRig, OpenTestRepeatModeCountsOpens) {
  REQUIRE_CLIENTS();
  // 300 does not fit in a byte: a counter that wrapped at 256 would report 44.
  Result r = Scenario()
                 .mount('C', {{"A.TXT", "abc"}})
                 .run("OPENTEST /N 300 C:\\A.TXT")
                 .run("OPENTEST /N 3 C:\\NONE.TXT")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  auto ok = dosbox::parse_fields(r.step(0).out);
  EXPECT_EQ(ok["OPENS"], "300");
  EXPECT_EQ(ok["OK"], "300");
  EXPECT_EQ(ok["FAILED"], "0");
  EXPECT_EQ(ok["DATA"], "abc");
  EXPECT_EQ(ok["SAME"], "300");
  EXPECT_EQ(ok["REGS"], "OK");
  EXPECT_EQ(r.step(0).exit_code, 0);
  auto bad = dosbox::parse_fields(r.step(1).out);
  EXPECT_EQ(bad["OK"], "0");
  EXPECT_EQ(bad["FAILED"], "3");
  EXPECT_EQ(r.step(1).exit_code, 1);
}

TEST(DosboxRig, ExitCodesComeBackWhole) {
  REQUIRE_CLIENTS();
  // Codes from 128 up would turn negative if read as signed bytes, and 255 would become -1, the
  // mark of a step not reached. The 0 after the 2 shows that an earlier code does not stick.
  const int codes[] = {0, 1, 37, 254, 255, 128, 2, 0};
  Scenario s;
  s.mount('C');
  for (int c : codes) s.run("EXITWITH " + std::to_string(c));
  s.shell("ECHO not captured");
  s.run("EXITWITH 99");
  Result r = s.execute();
  ASSERT_TRUE(r.finished) << r.describe();
  for (size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(r.step(i).exit_code, codes[i]) << r.step(i).line;
    EXPECT_EQ(r.step(i).out, "") << r.step(i).line;
  }
  // A shell line takes up a step index too: the codes are steps 0 to 7, the ECHO is step 8 and the
  // last EXITWITH is step 9.
  EXPECT_FALSE(r.step(std::size(codes)).captured);
  EXPECT_EQ(r.step(std::size(codes) + 1).exit_code, 99);
}

TEST(DosboxRig, HookerChainsToThePreviousHandler) {
  REQUIRE_CLIENTS();
  Result r = Scenario()
                 .mount('C', {{"A.TXT", "chained"}})
                 .run("OPENTEST /V")
                 .run("HOOKER")
                 .run("OPENTEST C:\\A.TXT")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  EXPECT_EQ(r.step(1).out, "HOOKED\r\n");
  EXPECT_EQ(r.step(1).exit_code, 0);
  // This copies the string out of the temporary map; a reference would dangle after this line.
  auto before = dosbox::parse_fields(r.step(0).out)["INT21"];
  auto after = dosbox::parse_fields(r.step(2).out);
  // A changed vector shows the hook is in place, and the file's bytes below show that opens still
  // get through it.
  EXPECT_NE(after["INT21"], before);
  EXPECT_EQ(after["DATA"], "chained");
  EXPECT_EQ(after["REGS"], "OK");
}

// RUN hands its tail to the child and reports the child's exit code and its
// own block; OPENTIME sees no beep where nothing beeps.
TEST(DosboxRig, RunStartsAChildAndOpenTimeMeasuresNoBeep) {
  REQUIRE_CLIENTS();
  // The child paths name T:, the default tools drive, so a tools_drive() call here would need them
  // changed as well.
  Result r = Scenario()
                 .mount('C', {{"A.TXT", "a"}})
                 .run("RUN T:\\EXITWITH.COM 37")
                 .run("RUN T:\\NOSUCH.COM")
                 .run("OPENTIME 3 1193 1 C:\\A.TXT")
                 .run("OPENTIME 2 3277 0 C:\\NONE.TXT")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  auto ran = dosbox::parse_fields(r.step(0).out);
  // RUN prints the code in hex: 0025 is 2*16+5 = 37, the argument given to EXITWITH.
  EXPECT_EQ(ran["EXEC"], "OK 0025") << r.step(0).out;
  EXPECT_EQ(ran["OWNER"], ran["PSP"]);
  EXPECT_EQ(ran["SIZE"], "1000");
  EXPECT_EQ(r.step(0).exit_code, 0);
  EXPECT_EQ(dosbox::parse_fields(r.step(1).out)["EXEC"], "ERR 0002") << r.step(1).out;
  EXPECT_EQ(r.step(1).exit_code, 1);
  auto timed = dosbox::parse_fields(r.step(2).out);
  EXPECT_EQ(timed["OPEN"], "OK") << r.step(2).out;
  EXPECT_EQ(timed["BEEP"], "0");
  EXPECT_EQ(dosbox::parse_fields(r.step(3).out)["OPEN"], "ERR 2") << r.step(3).out;
  EXPECT_EQ(r.step(3).exit_code, 1);
}

// COPYLIKE: a file longer than its buffer copied byte for byte; a source
// that does not open costs the destination, which was made first; an empty
// source leaves an emptied destination; a destination it cannot make stops
// it before the source is opened.
TEST(DosboxRig, CopyLikeMakesTheDestinationFirstAndDeletesItWhenTheSourceFails) {
  REQUIRE_CLIENTS();
  std::string big;
  // As 7 is odd, any 256 bytes in a row hold every byte value once, including NUL, CR, LF and
  // Ctrl-Z, so a copy that treated the data as text would show.
  for (int i = 0; i < 10000; ++i) big += static_cast<char>(i * 7 % 256);
  Result r = Scenario()
                 .mount('C', {{"BIG.BIN", big}, {"EMPTY.TXT", ""}, {"OLD.TXT", "old"}, {"OLD2.TXT", "old"}})
                 .cdrom('E', {{"CD.TXT", "cd"}})
                 .run("COPYLIKE C:\\BIG.BIN C:\\COPY.BIN")
                 .run("COPYLIKE C:\\NONE.TXT C:\\OLD.TXT")
                 .run("COPYLIKE c:\\empty.txt c:\\old2.txt")
                 .run("COPYLIKE C:\\OLD2.TXT E:\\CD.TXT")
                 .run("COPYLIKE C:\\BIG.BIN")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  auto copied = dosbox::parse_fields(r.step(0).out);
  // Comparing the whole output pins the line order: CREATE comes before PATH and OPEN, so the
  // destination was made first.
  EXPECT_EQ(r.step(0).out, "CREATE=" + copied["CREATE"] + "\r\nPATH=C:\\BIG.BIN\r\nOPEN=" + copied["OPEN"] +
                               "\r\nCOPIED=10000\r\n");
  EXPECT_EQ(copied["CREATE"].rfind("OK ", 0), 0u);
  EXPECT_EQ(copied["OPEN"].rfind("OK ", 0), 0u);
  EXPECT_EQ(r.step(0).exit_code, 0);
  EXPECT_EQ(r.read_file('C', "COPY.BIN").value_or("<missing>"), big);

  auto failed = dosbox::parse_fields(r.step(1).out);
  EXPECT_EQ(failed["PATH"], "C:\\NONE.TXT") << r.step(1).out;
  EXPECT_EQ(failed["OPEN"], "ERR 2");
  EXPECT_EQ(failed["DELETED"], "C:\\OLD.TXT");
  EXPECT_EQ(failed.count("COPIED"), 0u);
  EXPECT_EQ(r.step(1).exit_code, 1);
  // Looks at the drive itself, so the DELETED line is not taken on its word.
  EXPECT_FALSE(r.read_file('C', "OLD.TXT").has_value());

  EXPECT_EQ(dosbox::parse_fields(r.step(2).out)["COPIED"], "0") << r.step(2).out;
  EXPECT_EQ(r.step(2).exit_code, 0);
  // The fallback text keeps a missing file apart from an emptied one, which must read as "".
  EXPECT_EQ(r.read_file('C', "OLD2.TXT").value_or("<missing>"), "");

  auto unmade = dosbox::parse_fields(r.step(3).out);
  EXPECT_EQ(unmade["CREATE"].rfind("ERR ", 0), 0u) << r.step(3).out;
  // No OPEN line means the source was never tried. Exit code 2 tells this case from a source that
  // fails to open, which gives 1.
  EXPECT_EQ(unmade.count("OPEN"), 0u);
  EXPECT_EQ(r.step(3).exit_code, 2);
  EXPECT_EQ(r.read_file('E', "CD.TXT").value_or("<missing>"), "cd");

  // Only one path was given, so there is nothing to copy to.
  EXPECT_EQ(r.step(4).exit_code, 255) << r.step(4).out;
}

// COPYLIKE /S (source first, then 3Ch) and /X (source, the existing
// destination opened for writing, a 0-byte write, then the copy): each
// line in the order of its call, the bytes copied over a longer file; a
// source that does not open stops either before the destination is
// touched; a destination that does not open or cannot be made stops it
// with the source closed. OPENTEST /K leaves its handle to DOS's end of
// the program: a write open changes nothing, a read open reads.
TEST(DosboxRig, CopyLikeCopiesSourceFirstInBothOrdersAndOpenTestKeepsItsHandle) {
  REQUIRE_CLIENTS();
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>(i * 7 % 256);
  const std::string longer(12000, 'o');
  Result r = Scenario()
                 .mount('C', {{"BIG.BIN", big}, {"S.BIN", longer}, {"X.BIN", longer}, {"KEEP.TXT", "keep"}})
                 .cdrom('E', {{"CD.TXT", "cd"}})
                 .run("COPYLIKE /S C:\\BIG.BIN C:\\S.BIN")      // 0
                 .run("COPYLIKE /x C:\\BIG.BIN C:\\X.BIN")      // 1
                 .run("COPYLIKE /S C:\\NONE.TXT C:\\KEEP.TXT")  // 2
                 .run("COPYLIKE /X C:\\NONE.TXT C:\\KEEP.TXT")  // 3
                 .run("COPYLIKE /S C:\\KEEP.TXT E:\\CD.TXT")    // 4
                 .run("COPYLIKE /X C:\\KEEP.TXT C:\\NEW.TXT")   // 5
                 .run("COPYLIKE /Q C:\\KEEP.TXT C:\\NEW.TXT")   // 6
                 .run("OPENTEST /K 1 C:\\KEEP.TXT")             // 7
                 .run("OPENTEST /K 0 c:\\keep.txt")             // 8
                 .run("OPENTEST /K 2 C:\\NONE.TXT")             // 9
                 .run("COPYLIKE /X C:\\BIG.BIN C:\\KEEP.TXT")   // 10: the kept handles were closed
                 .run("OPENTEST /K 3 C:\\KEEP.TXT")             // 11
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();

  auto s = dosbox::parse_fields(r.step(0).out);
  EXPECT_EQ(r.step(0).out, "PATH=C:\\BIG.BIN\r\nOPEN=" + s["OPEN"] + "\r\nCREATE=" + s["CREATE"] +
                               "\r\nCOPIED=10000\r\n");
  EXPECT_EQ(s["OPEN"].rfind("OK ", 0), 0u);
  EXPECT_EQ(s["CREATE"].rfind("OK ", 0), 0u);
  auto x = dosbox::parse_fields(r.step(1).out);
  EXPECT_EQ(r.step(1).out, "PATH=C:\\BIG.BIN\r\nOPEN=" + x["OPEN"] + "\r\nDEST=" + x["DEST"] +
                               "\r\nCUT=OK\r\nCOPIED=10000\r\n");
  EXPECT_EQ(x["DEST"].rfind("OK ", 0), 0u);
  for (size_t step : {0, 1}) EXPECT_EQ(r.step(step).exit_code, 0) << r.step(step).line;
  EXPECT_EQ(r.read_file('C', "S.BIN").value_or("<missing>"), big);
  EXPECT_EQ(r.read_file('C', "X.BIN").value_or("<missing>"), big);

  for (size_t step : {2, 3}) {
    SCOPED_TRACE(r.step(step).line);
    EXPECT_EQ(r.step(step).out, "PATH=C:\\NONE.TXT\r\nOPEN=ERR 2\r\n");
    EXPECT_EQ(r.step(step).exit_code, 1);
  }
  auto unmade = dosbox::parse_fields(r.step(4).out);
  EXPECT_EQ(unmade["CREATE"].rfind("ERR ", 0), 0u) << r.step(4).out;
  EXPECT_EQ(unmade.count("COPIED"), 0u);
  EXPECT_EQ(r.step(4).exit_code, 2);
  auto missing = dosbox::parse_fields(r.step(5).out);
  EXPECT_EQ(missing["DEST"], "ERR 2") << r.step(5).out;
  EXPECT_EQ(missing.count("CUT"), 0u);
  EXPECT_EQ(r.step(5).exit_code, 2);
  EXPECT_EQ(r.step(6).exit_code, 255) << r.step(6).out;

  auto written = dosbox::parse_fields(r.step(7).out);
  EXPECT_EQ(r.step(7).out, "PATH=C:\\KEEP.TXT\r\nOPEN=" + written["OPEN"] + "\r\nREGS=OK\r\n");
  EXPECT_EQ(written["OPEN"].rfind("OK ", 0), 0u);
  EXPECT_EQ(r.step(7).exit_code, 0);
  auto read = dosbox::parse_fields(r.step(8).out);
  EXPECT_EQ(read["DATA"], "keep") << r.step(8).out;
  EXPECT_EQ(read["REGS"], "OK");
  EXPECT_EQ(r.step(8).exit_code, 0);
  EXPECT_EQ(r.step(9).out, "PATH=C:\\NONE.TXT\r\nOPEN=ERR 2\r\nREGS=OK\r\n");
  EXPECT_EQ(r.step(9).exit_code, 1);
  EXPECT_EQ(dosbox::parse_fields(r.step(10).out)["COPIED"], "10000") << r.step(10).out;
  EXPECT_EQ(r.step(11).exit_code, 255) << r.step(11).out;
  EXPECT_EQ(r.read_file('C', "KEEP.TXT").value_or("<missing>"), big);
  EXPECT_FALSE(r.read_file('C', "NEW.TXT").has_value());
  EXPECT_EQ(r.read_file('E', "CD.TXT").value_or("<missing>"), "cd");
}

// Needs none of the test clients, only the shell's own commands, so it does not skip when they are
// not built.
TEST(DosboxRig, DosVersionAndShellLinesTakeEffect) {
  struct Case {
    int major, minor;
    const char* reported;
  } cases[] = {{3, 0, "Reported DOS version 3.00."}, {2, 11, "Reported DOS version 2.11."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    Result r = Scenario()
                   .mount('C', {{"OLD.TXT", "old"}})
                   .dos_version(c.major, c.minor)
                   .run("ver")
                   .shell("ECHO made> C:\\NEW.TXT")
                   .shell("DEL C:\\OLD.TXT")
                   .execute();
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.step(0).out.find(c.reported), std::string::npos) << r.step(0).out;
    // Asks in lower case for a file made in upper case, since read_file ignores case. There is no
    // space before the > in the ECHO line, so none is expected here.
    EXPECT_EQ(r.read_file('C', "new.txt").value_or("<missing>"), "made\r\n");
    EXPECT_FALSE(r.read_file('C', "OLD.TXT").has_value());
    // Compares the whole drive, so a stray file left on C: by the rig would fail this too.
    EXPECT_EQ(r.files('C'), (dosbox::Files{{"NEW.TXT", "made\r\n"}}));
  }
}

TEST(DosboxRig, TimeBoundEndsAHungRun) {
  REQUIRE_CLIENTS();
  Result r = Scenario()
                 .mount('C')
                 .run("EXITWITH 5")
                 .run("HOOKER")
                 .run("EXITWITH /H")
                 .timeout(std::chrono::milliseconds(4000))
                 .execute();
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.finished);
  // Twice the 4000 ms bound leaves time for starting and killing DOSBox, yet stays well under the
  // default bound of 20000 ms, so an ignored timeout() call would show.
  EXPECT_LT(r.elapsed.count(), 8000);
  // Steps before the hang keep their results, even the output a resident
  // program's still-open stdout holds.
  EXPECT_EQ(r.step(0).exit_code, 5);
  EXPECT_EQ(r.step(1).out, "HOOKED\r\n");
  // The hung step never got a code recorded and keeps the initial -1, which no real exit code from
  // 0 to 255 can equal.
  EXPECT_EQ(r.step(2).exit_code, -1);
}

// Every kind of drive the rig mounts, several at once: a floppy, two hard
// drives, a CD from a folder and one from an ISO image. The image is made
// with DOS names as given (lower case upper-cased, no extension, a deep
// folder), and a CD takes no new file. A name an ISO image would change is
// refused before DOSBox starts.
TEST(DosboxRig, FloppyDisksAndBothKindsOfCdMountAtOnce) {
  REQUIRE_CLIENTS();
  const char* const list =
      "A:\\MISSION\\M01.QMF\r\nC:\\MISSION\\M01.QMF\r\nD:\\MISSION\\M01.QMF\r\n"
      "E:\\MISSION\\M01.QMF\r\nE:\\README\r\nE:\\A\\B\\C\\D\\E\\F\\DEEP.TXT\r\n"
      "F:\\MISSION\\M01.QMF\r\n";
  Result r = Scenario()
                 .floppy('A', dosbox::mission_files({"M01.QMF"}, "FD"))
                 .mount('C', {{"MISSION\\M01.QMF", "HD:M01.QMF"}, {"LIST.TXT", list}})
                 .mount('D', dosbox::mission_files({"M01.QMF"}, "HD2"))
                 .iso('E', {{"mission\\m01.qmf", "ISO:M01.QMF"}, {"README", "no extension"},
                            {"A\\B\\C\\D\\E\\F\\DEEP.TXT", "6 folders deep"}})
                 .cdrom('F', dosbox::mission_files({"M01.QMF"}, "CD"))
                 .start_drive('C')
                 .run("OPENTEST /L C:\\LIST.TXT")
                 .run("COPYLIKE C:\\LIST.TXT E:\\NEW.TXT")
                 .execute();
  ASSERT_TRUE(r.finished) << r.describe();
  const auto lines = dosbox::lines_of(r.step(0).out);
  ASSERT_GE(lines.size(), 8u) << r.describe();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"A:\\MISSION\\M01.QMF FD:M01.QMF", "C:\\MISSION\\M01.QMF HD:M01.QMF",
                                      "D:\\MISSION\\M01.QMF HD2:M01.QMF", "E:\\MISSION\\M01.QMF ISO:M01.QMF",
                                      "E:\\README no extension", "E:\\A\\B\\C\\D\\E\\F\\DEEP.TXT 6 folders deep",
                                      "F:\\MISSION\\M01.QMF CD:M01.QMF", "LIST=7"}));
  EXPECT_EQ(dosbox::parse_fields(r.step(0).out)["REGS"], "OK");
  EXPECT_EQ(r.step(0).exit_code, 0);
  EXPECT_EQ(dosbox::parse_fields(r.step(1).out)["CREATE"].rfind("ERR ", 0), 0u) << r.step(1).out;
  EXPECT_EQ(r.read_file('E', "MISSION\\M01.QMF").value_or("<missing>"), "ISO:M01.QMF");

  for (const char* bad : {"MISSION\\MISSION01.QMF", "M01.QMFX", "M-01.QMF", "DIR.X\\M01.QMF",
                          "A\\B\\C\\D\\E\\F\\G\\DEEP.TXT"})
    EXPECT_THROW(Scenario().iso('E', {{bad, "x"}}).run("OPENTEST /V").execute(), std::invalid_argument) << bad;
}

TEST(DosboxRig, FolderHelpersBuildMissionFolders) {
  dosbox::Files f = dosbox::mission_files({"M01.QMF", "M01.BRF"}, "HD");
  // The size is checked first because operator[] below would add any missing name.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f["MISSION\\M01.QMF"], "HD:M01.QMF");
  EXPECT_EQ(f["MISSION\\M01.BRF"], "HD:M01.BRF");
  // The length 7 is spelled out because the NUL would otherwise end the literal early. The
  // backslash is printable and stays single, while the other bytes get upper-case hex.
  EXPECT_EQ(dosbox::escape_bytes(std::string("a\\b\r\n\x00\xff", 7)), "a\\b\\x0D\\x0A\\x00\\xFF");
}

}  // namespace
