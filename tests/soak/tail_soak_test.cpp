// ZOT.COM against thousands of generated command tails: every run ends,
// writes only where it may, and prints exactly what the tail calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "soak_support.h"
#include "../dosbox/zot_text.h"

using namespace bench;
using dosmodel::Linear;

namespace {

std::string Lines(std::initializer_list<std::string> l) { return zot_text::crlf(l); }
std::string Banner() { return zot_text::crlf(zot_text::kBanner); }
std::string Help() { return zot_text::crlf(zot_text::kHelp); }

bool Contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// What a file system holds: files in \MISSION and \CLASSIC of drive C.
enum class Fs { Mission, Classic, Empty };

// The length byte is held apart from the bytes because it may state more than the 127 that fit.
struct Case {
  uint8_t lengthByte;
  std::vector<uint8_t> bytes;  // at PSP:81h (up to 127)
  Fs fs;
  bool installed;              // a copy is resident before the run
};

std::string Show(const Case& c) {
  std::string s = "length byte " + std::to_string(c.lengthByte) + ", fs " +
                  std::to_string(int(c.fs)) + (c.installed ? ", installed" : "") + ", bytes:";
  // Room for a blank, two hex digits and the terminating NUL.
  char h[4];
  for (uint8_t b : c.bytes) std::snprintf(h, sizeof h, " %02X", b), s += h;
  return s;
}

// The tail as ZOT reads it: the stated length (at most 127), leading blanks
// and tabs skipped, a-z upper-cased.
std::string TailText(const Case& c) {
  size_t len = std::min<size_t>(c.lengthByte, 127);
  std::string t(c.bytes.begin(), c.bytes.begin() + long(std::min(len, c.bytes.size())));
  // Keeps the text at the stated length if a case holds fewer bytes. Those from Generate hold
  // enough.
  t.resize(len, '\0');
  size_t skip = 0;
  while (skip < t.size() && (t[skip] == ' ' || t[skip] == '\t')) ++skip;
  t = t.substr(skip);
  for (char& ch : t)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 0x20);
  return t;
}

// Trims NULs and blanks at both ends, but not tabs: "C" followed by a tab stays two characters and
// so is no plain drive letter. A tail of blanks gives an empty argument.
std::string DriveArgument(const std::string& tail) {
  auto blank = [](char ch) { return ch == '\0' || ch == ' '; };
  size_t a = 0, b = tail.size();
  while (a < b && blank(tail[a])) ++a;
  while (b > a && blank(tail[b - 1])) --b;
  return tail.substr(a, b - a);
}

// A generated tail. Lengths run through 0..127 in turn; the bytes come from
// one of several alphabets, with words planted.
Case Generate(std::mt19937& rng, int i) {
  Case c;
  const size_t len = size_t(i % 128);
  // Every draw comes from the one generator, so adding, dropping or reordering a draw changes all
  // later cases.
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  static const std::string kWordy = " \t?/-uUhHeElLpPcCdDaAzZ:\\.*";
  const int style = pick(6);
  for (size_t k = 0; k < len; ++k) {
    uint8_t b;
    switch (style) {
      case 0: b = uint8_t(rng()); break;                                          // anything
      case 1: b = uint8_t(kWordy[size_t(pick(int(kWordy.size())))]); break;
      // One byte in four is 80h or above; the rest are blank, tab, CR or NUL.
      case 2: b = uint8_t(pick(4) == 0 ? 0x80 + pick(128) : " \t\r\0"[pick(4)]); break;
      case 3: b = uint8_t(pick(3) ? 'A' + pick(26) : ' '); break;                 // long drive words
      case 4: b = uint8_t(" \0\t"[pick(3)]); break;                               // blank runs
      default: b = uint8_t(pick(2) ? 'a' + pick(26) : 0x20 + pick(96)); break;
    }
    c.bytes.push_back(b);
  }
  // Plant a word at a position that walks through the tail.
  static const char* const kWords[] = {"/U", "/u", "-U", "-u", "HELP", "help", "HeLp", "?", "C", " c ", "\0C\0"};
  // Values 0 to 10 choose a word, and 11 to 13 leave the tail as generated.
  const int w = pick(14);
  if (w < 11 && len > 0) {
    // This word starts with a NUL, so it needs an explicit length; built from the bare pointer it
    // would be empty.
    std::string word = w == 10 ? std::string("\0C\0", 3) : kWords[w];
    // i / 128 is the round, so for one length the word moves a byte further each round. Case 645
    // has length 5 and round 5, which plants at 0; case 773 has round 6 and plants at 1.
    size_t at = size_t(i / 128) % len;
    // A word reaching past the end is cut off, so "/U" planted on the last byte leaves only "/".
    for (size_t k = 0; k < word.size() && at + k < len; ++k) c.bytes[at + k] = uint8_t(word[k]);
  }
  // Sometimes a plain drive letter with blanks round it, to reach the scan.
  if (pick(5) == 0 && len > 0) {
    // This wipes out any word planted above, leaving one letter among blanks or NULs.
    std::fill(c.bytes.begin(), c.bytes.end(), uint8_t(pick(2) ? ' ' : 0));
    c.bytes[size_t(pick(int(len)))] = uint8_t("CcDAz"[pick(5)]);
  }
  c.lengthByte = uint8_t(len);
  if (len == 127 && pick(2)) c.lengthByte = uint8_t(128 + pick(128));  // a length past the buffer
  c.fs = Fs(pick(3));
  c.installed = pick(6) == 0;
  return c;
}

// C:\MISSION is made for every file system, so Empty means a directory without files. Drive D
// holds none either.
void Populate(dosmodel::DosModel& dos, Fs fs) {
  dos.AddDir("C:\\MISSION");
  dos.AddDrive('D');
  if (fs == Fs::Mission) {
    dos.AddFile("C:\\MISSION\\M01.QMF", "one");
    dos.AddFile("C:\\MISSION\\M02.BRF", "two");
  }
  if (fs == Fs::Classic) {
    dos.AddFile("C:\\CLASSIC\\C01.QMF", "one");
    dos.AddFile("C:\\CLASSIC\\C02.QMF", "two");
    dos.AddFile("C:\\CLASSIC\\C03.BRF", "three");
  }
}

// Must agree with the files Populate adds, since RunCase checks the find results on drive C
// against these counts.
size_t FilesFor(Fs fs, bool mission) {
  if (fs == Fs::Mission) return mission ? 2 : 0;
  if (fs == Fs::Classic) return mission ? 0 : 3;
  return 0;
}

// The outcome counters follow what the tail calls for and rise before the screen is compared, so a
// failing run can be counted under an outcome too. A run that fails earlier is in none of them.
struct Tally {
  int runs = 0, help = 0, notInstalled = 0, already = 0, removed = 0, found = 0, errorPath = 0;
  int failures = 0;
  uint64_t instructions = 0;
};

// Runs one case; returns "" or what went wrong.
std::string RunCase(const Case& c, Tally& t) {
  Config cfg;
  Bench b(cfg);
  // The first copy stays resident only if it finds files, so an installed case with an empty file
  // system gets the Mission files instead.
  Populate(b.dos(), c.fs == Fs::Empty && c.installed ? Fs::Mission : c.fs);
  dosmodel::LoadOptions opt;
  opt.programPath = "C:\\ZOT.COM";
  // Zero stands for no resident copy in the checks below.
  uint16_t resident = 0;
  if (c.installed) {
    Regs r = b.LoadCom(soak::ZotImage(), " C", opt);
    RunResult res = b.Run(5'000'000);
    if (res.stop != Stop::Kept) return std::string("first copy not kept: ") + StopName(res.stop);
    resident = r.cs;
  }
  // The checks below judge the second run alone, so the output and calls of the first copy must
  // not remain.
  b.dos().ClearObservations();
  b.ClearObservations();

  // Loaded with an empty tail and then poked directly, so that the length byte and the bytes can
  // disagree.
  Regs r = b.LoadCom(soak::ZotImage(), "", opt);
  const uint16_t psp = r.cs;
  // The tail as DOS leaves it: length byte, bytes, CR when it fits.
  b.dos().Poke8(Linear(psp, 0x80), c.lengthByte);
  for (size_t k = 0; k < 127; ++k) b.dos().Poke8(Linear(psp, uint16_t(0x81 + k)), 0);
  for (size_t k = 0; k < c.bytes.size(); ++k) b.dos().Poke8(Linear(psp, uint16_t(0x81 + k)), c.bytes[k]);
  // With 127 bytes the CR would fall on 81h + 7Fh = 100h, the first byte of the program itself.
  if (c.bytes.size() < 127) b.dos().Poke8(Linear(psp, uint16_t(0x81 + c.bytes.size())), 0x0D);
  // Puts non-zero patterns in the upper halves of ESP and EBP while SP keeps its loaded value, so
  // code that takes those halves for zero goes astray.
  r.esp = 0xA5A50000u | r.sp();
  r.ebp = 0x5A5A1234u;
  b.SetRegs(r);

  // Taken before the run, while the program still owns its blocks; afterwards they may be freed or
  // shrunk.
  soak::Ranges allowed = soak::BlocksOf(b.dos(), psp);
  allowed.Add(0x84, 0x88);  // INT 21h's vector
  const uint16_t dseg = b.dos().DosSegment();
  allowed.Add(Linear(dseg, 0), Linear(dseg, 0) + b.dos().config().dosParagraphs * 16u);
  // The 16-byte headers of the whole chain, as DOS may rewrite them when it allocates or frees.
  for (const dosmodel::Mcb& m : b.dos().FullChain()) allowed.Add(Linear(m.seg, 0), Linear(m.seg, 16));
  if (resident) {
    for (const auto& rr : soak::ResidentWritable(resident).r) allowed.Add(rr.first, rr.second);
    allowed.AddVar(resident, "Signature", 2);  // inverted by a removal
  }
  // The snapshot must follow every poke above and precede the run, or the test's own writes would
  // count as foreign.
  const std::vector<uint8_t> before(b.mem(), b.mem() + dosmodel::kMemSize);

  RunResult res = b.Run(20'000'000);
  ++t.runs;
  t.instructions += res.instructions;
  if (res.stop != Stop::Exited && res.stop != Stop::Kept)
    return std::string("run ended ") + StopName(res.stop) + " " + res.error;
  // Added again because the run can change the chain and leave headers where none stood before.
  for (const dosmodel::Mcb& m : b.dos().FullChain()) allowed.Add(Linear(m.seg, 0), Linear(m.seg, 16));
  std::string foreign = soak::ForeignWrites(before, b.mem(), allowed);
  if (!foreign.empty()) return "writes outside the allowed ranges:\n" + foreign;
  if (!b.dos().Stderr().empty()) return "stderr: " + b.dos().Stderr();

  // The expected screen, from the rules.
  const std::string tail = TailText(c);
  const std::string out = b.dos().Stdout();
  std::string want = Banner();
  Stop wantStop = Stop::Exited;
  int wantCode = 0;
  const bool removal = Contains(tail, "/U") || Contains(tail, "-U");
  // The order of these branches is the order of precedence: a tail with both "/U" and "?" gets the
  // help, and a resident copy stays. Matches count anywhere in the tail, even inside other text.
  if (Contains(tail, "?") || Contains(tail, "HELP")) {
    want += Help();
    ++t.help;
  } else if (resident) {
    if (removal) {
      want += Lines({"ZOT removed"});
      ++t.removed;
      if (!(b.dos().Vector(0x21) == b.dos().DosEntry())) return "INT 21h not given back";
    } else {
      want += Lines({"ZOT already installed"});
      ++t.already;
    }
  } else if (removal) {
    want += Lines({"ZOT not installed"});
    ++t.notInstalled;
  } else {
    const std::string arg = DriveArgument(tail);
    const std::string p1 = arg + ":\\MISSION\\*.*", p2 = arg + ":\\CLASSIC\\*.*";
    // What the model's find calls answered, pass by pass: successes of each
    // run of 4Eh/4Fh.
    std::vector<int> passes;
    // Two files give a 4Eh and a 4Fh that succeed and a 4Fh that fails with carry, which makes a
    // pass of 2. A failing 4Eh still opens a pass, of 0.
    for (const dosmodel::CallRecord& call : b.dos().Calls()) {
      const uint8_t f = uint8_t(call.ax >> 8);
      if (f == 0x4E) passes.push_back(0);
      if ((f == 0x4E || f == 0x4F) && !call.carry && !passes.empty()) ++passes.back();
    }
    // Only for a single letter is the right count known beforehand. For other arguments the
    // model's own answer sets the expected screen.
    const bool plainDrive = arg.size() == 1 && arg[0] >= 'A' && arg[0] <= 'Z';
    // -1 means that no find was made, which matches no expected count and so fails a plain drive.
    const int m = passes.size() > 0 ? passes[0] : -1;
    if (plainDrive && m != int(arg[0] == 'C' ? FilesFor(c.fs, true) : 0))
      return "find in " + p1 + " answered " + std::to_string(m);
    if (m > 0) {
      want += Lines({" " + std::to_string(m) + "  found in " + p1});
      wantStop = Stop::Kept;
    } else {
      want += Lines({"No files found in " + p1 + " -> checking " + p2});
      // The second pass is looked at only when the first found nothing, as files in \MISSION end
      // the search.
      const int k = passes.size() > 1 ? passes[1] : -1;
      if (plainDrive && k != int(arg[0] == 'C' ? FilesFor(c.fs, false) : 0))
        return "find in " + p2 + " answered " + std::to_string(k);
      if (k > 0) {
        want += Lines({" " + std::to_string(k) + "  found in " + p2});
        wantStop = Stop::Kept;
      } else {
        want += Lines({"Error -> no files found in " + p2}) + Help();
        wantCode = 1;
      }
    }
    // The model has no CD-ROM extensions: an install says so.
    if (wantStop == Stop::Kept)
      want += Lines({"Warning -> no CD-ROM drive found: serving every drive but A:, B: and " + arg.substr(0, 1) + ":",
                     "           load the CD-ROM driver, or mount the CD as a CD, before ZOT"});
    if (wantStop == Stop::Kept) ++t.found; else ++t.errorPath;
  }
  // The screen is compared first because its text says most about a failure; the way the run ended
  // and the exit code follow.
  if (out != want) return "screen differs:\n--- got\n" + out + "--- want\n" + want;
  if (res.stop != wantStop) return std::string("ended ") + StopName(res.stop);
  if (res.code != wantCode) return "exit code " + std::to_string(res.code) + ", not " + std::to_string(wantCode);
  // A program that stays resident must have INT 21h pointing into its own segment.
  if (res.stop == Stop::Kept && b.dos().Vector(0x21).seg != psp) return "kept without the hook";
  return "";
}

TEST(TailSoak, GeneratedCommandTails) {
  if (!soak::ZotBuilt()) GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
  // The fixed seed makes each run try the same tails, so a reported case number can be found
  // again. Reaching case i means generating the cases before it, as they share the generator.
  std::mt19937 rng(20261222);
  Tally t;
  const int kCases = 5120;  // 40 rounds of every length 0..127
  for (int i = 0; i < kCases; ++i) {
    Case c = Generate(rng, i);
    std::string why = RunCase(c, t);
    if (!why.empty()) {
      ++t.failures;
      // Only the first ten failures are described, while all are counted for the final check.
      if (t.failures <= 10) ADD_FAILURE() << "case " << i << ": " << Show(c) << "\n" << why;
    }
  }
  std::printf("[ figures ] tails tried %d: help %d, not installed %d, already %d, removed %d, "
              "installed %d, error path %d; failures %d; %llu instructions\n",
              t.runs, t.help, t.notInstalled, t.already, t.removed, t.found, t.errorPath, t.failures,
              static_cast<unsigned long long>(t.instructions));
  EXPECT_EQ(t.failures, 0);
}

}  // namespace
