// zot_bench: ZOT's resident size, instruction counts on each route of its
// INT 21h gate, and stack depths, printed beside their targets. Figures are
// printed, never judged here.
//
//   zot_bench [ZOT.COM zot.map]
//
// measures the build's ZOT.COM, or the one given (an older build too: a
// symbol it lacks, such as ServedDrives, is reported as missing).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zot_rig.h"

using namespace bench;
using namespace zotrig;

namespace {

std::vector<uint8_t> image;
LdMap map;

std::vector<uint8_t> Asciz(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

struct Depths {
  uint32_t caller = 0;   // bytes below the client's interrupt frame
  uint32_t priv = 0;     // bytes below ResidentStackTop
} depth;

// One client request measured: ZOT's instructions (CS = ZOT's segment), the
// part before its nested 51h request, and the stacks.
struct Measure {
  Bench::ClientRun cr;
  uint64_t zot = 0, in = 0, toDos = 0, wait = 0;
};

Measure Request(Zot& z, uint16_t ax, const std::string& path = "") {
  Bench& b = z.b;
  const uint32_t privTop = Linear(z.seg, uint16_t(map.Offset("ResidentStackTop")));
  const uint32_t privLen = map.Offset("ResidentStackTop") - map.Offset("ResidentStackBottom");
  Fill(b, privTop, privLen);
  b.ClearObservations();
  uint32_t top = 0;
  Measure m;
  const uint64_t zot0 = b.instructionsWithCs(z.seg);
  m.cr = z.Request([&](Regs& r) {
    r.set_ax(ax);
    r.set_dx(0x0800);
    top = Linear(r.ss, r.sp());
    Fill(b, top, 256);
  }, path.empty() ? std::vector<uint8_t>{} : Asciz(path));
  m.zot = b.instructionsWithCs(z.seg) - zot0;
  if (m.cr.result.stop != Stop::Returned)
    std::fprintf(stderr, "request %04X ended %s %s\n", ax, StopName(m.cr.result.stop), m.cr.result.error.c_str());
  const IntEvent* client = FirstInt(m.cr.interrupts, 0x21);
  const IntEvent* nested = client ? FirstInt(m.cr.interrupts, 0x21, size_t(client - m.cr.interrupts.data()) + 1) : nullptr;
  if (client && !m.cr.arrivals.empty()) m.toDos = m.cr.arrivals.front().instr - client->instr;
  if (client && nested) m.in = nested->instr - client->instr;
  // The tone's wait: from the speaker going on to the read before it goes off.
  uint64_t on = 0, lastIn = 0;
  for (const PortAccess& p : b.ports()) {
    if (p.port != 0x61) continue;
    if (p.out && !on) on = p.instr;
    if (!p.out && on) lastIn = p.instr;
  }
  if (on && lastIn > on) m.wait = lastIn - on;
  depth.caller = std::max(depth.caller, Deepest(b, top, 256) - 6);
  depth.priv = std::max(depth.priv, Deepest(b, privTop, privLen));
  return m;
}

// MSN00000.QMF, MSN00001.QMF, ...
std::vector<std::string> TwelveNames(int n) {
  std::vector<std::string> v;
  char s[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(s, sizeof s, "MSN%05d.QMF", i);
    v.push_back(s);
  }
  return v;
}

// 3,000 names of 9 bytes: M0000.QMF, M0001.QMF, ...
std::vector<std::string> NineByteNames() {
  std::vector<std::string> v;
  char s[16];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(s, sizeof s, "M%04d.QMF", i);
    v.push_back(s);
  }
  return v;
}

// The names as files of C:\MISSION.
void AddNames(Bench& b, const std::vector<std::string>& names) {
  for (const std::string& n : names) b.dos().AddFile("C:\\MISSION\\" + n, "x");
}

// n names of lengths 1 to 12 in turn, from the letters and digits other than
// E and Q, while names of a length last (34 of length 1). Names of 9 to 12
// characters are 5.3 to 8.3.
std::vector<std::string> MixedNames(int n) {
  static const char kAlphabet[] = "ABCDFGHIJKLMNOPRSTUVWXYZ0123456789";
  const uint64_t base = sizeof kAlphabet - 1;
  std::vector<std::string> v;
  uint64_t next[13] = {};
  while (int(v.size()) < n) {
    bool any = false;
    for (int len = 1; len <= 12 && int(v.size()) < n; ++len) {
      const int letters = len <= 8 ? len : len - 1;
      uint64_t limit = 1;
      for (int i = 0; i < letters && limit <= next[len]; ++i) limit *= base;
      if (next[len] >= limit) continue;
      uint64_t x = next[len]++;
      std::string s(size_t(letters), 'A');
      for (int i = letters - 1; i >= 0; --i, x /= base) s[size_t(i)] = kAlphabet[x % base];
      if (len > 8) s.insert(s.size() - 3, ".");
      v.push_back(s);
      any = true;
    }
    if (!any) break;
  }
  return v;
}

// A set of kept names as C:\MISSION holds them: the name and its
// attribute.
struct KeptFile {
  std::string name;
  uint8_t attr = 0x20;
};

// The four names of a player's folder: two missions, a hidden and a system
// file, and a folder OLD beside them (never kept).
const std::vector<KeptFile> kFourNames = {
    {"M01.QMF"}, {"M01.BRF"}, {"HIDDEN.QMF", 0x22}, {"SYS.BRF", 0x24}};

std::vector<KeptFile> Plain(const std::vector<std::string>& names) {
  std::vector<KeptFile> v;
  for (const std::string& n : names) v.push_back({n});
  return v;
}

// The DOS model, with the CD-ROM extensions naming `cds` (0 = A:) when
// there are any.
Config WithCds(const std::vector<uint8_t>& cds) {
  Config c = DosConfig(5, 0);
  c.dos.cdromExtensions = !cds.empty();
  c.dos.cdromDrives = cds;
  return c;
}

// Installed with `names` in C:\MISSION (and the folder C:\MISSION\OLD).
// A hit's tone waits one BIOS tick length of PIT clocks; that wait is
// subtracted.
struct Rig {
  Bench b;
  std::optional<Zot> oz;
  size_t installMultiplex = 0;  // INT 2Fh requests of the install
  Zot& z() { return *oz; }
  explicit Rig(const std::vector<KeptFile>& names, const std::vector<uint8_t>& cds = {}) : b(WithCds(cds)) {
    b.dos().AddDir("C:\\MISSION\\OLD");
    for (const KeptFile& n : names) b.dos().AddFile("C:\\MISSION\\" + n.name, "x", n.attr);
    oz.emplace(Install(b, map, image));
    installMultiplex = b.multiplexArrivals().size();
  }
  explicit Rig(int twelve) : Rig(Plain(TwelveNames(twelve))) {}
  bool Kept() const { return oz->install.stop == Stop::Kept; }
  uint32_t Bytes() const { return uint32_t(oz->install.paragraphs) * 16; }
};

// ZOT's instructions for an open of `path`, the tone's wait left out, and
// whether it was redirected (the tone sounded).
struct Open {
  uint64_t cost = 0;
  bool toned = false;
};
Open OpenCost(Zot& z, const std::string& path) {
  Measure m = Request(z, 0x3D00, path);
  return {m.zot - m.wait, m.wait != 0};
}

void Row(const char* what, const std::string& figure, const std::string& target) {
  std::printf("  %-52s %14s   %s\n", what, figure.c_str(), target.c_str());
}
std::string N(uint64_t v) { return std::to_string(v); }

std::string LowerAZ(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
  return s;
}

// The letters of a drive mask (bit 0 = A:), runs written as D-Z.
std::string DriveLetters(uint32_t mask) {
  std::string s;
  for (int i = 0; i < 26; ++i) {
    if (!(mask >> i & 1)) continue;
    int j = i;
    while (j + 1 < 26 && (mask >> (j + 1) & 1)) ++j;
    if (!s.empty()) s += ",";
    s += char('A' + i);
    if (j > i) s += std::string(j > i + 1 ? "-" : ",") + char('A' + j);
    i = j;
  }
  return s.empty() ? "none" : s;
}

// The resident drive mask, when the program has one.
std::string ServedDrives(Zot& z) {
  if (!map.Find("ServedDrives")) return "no ServedDrives";
  return DriveLetters(z.b.dos().Peek32(z.At("ServedDrives")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: zot_bench [ZOT.COM zot.map]\n");
    return 2;
  }
  const std::string comPath = argc == 3 ? argv[1] : ZOT_COM_PATH;
  const std::string mapPath = argc == 3 ? argv[2] : ZOT_MAP_PATH;
  try {
    image = Bench::ReadFile(comPath);
    map = LdMap::Load(mapPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zot_bench: %s%s\n", e.what(), argc == 3 ? "" : " (run make dos first)");
    return 1;
  }

  Rig one(1);
  if (!one.Kept()) {
    std::fprintf(stderr, "zot_bench: install ended %s %s\n", StopName(one.z().install.stop),
                 one.z().install.error.c_str());
    return 1;
  }

  std::printf("ZOT.COM resident figures (bench: unicorn over the DOS model, DOS 5.0)\n");
  if (argc == 3) std::printf("  measured: %s, %s\n", comPath.c_str(), mapPath.c_str());
  std::printf("\n");
  std::printf("  %-52s %14s   %s\n", "", "figure", "target");

  // The resident program block: 31h's DX x 16, by the names kept.
  auto size = [](const std::string& what, const Rig& r, const std::string& target) {
    Row(what.c_str(), r.Kept() ? N(r.Bytes()) + " (" + N(r.Bytes() / 16) + " para)" : "not kept", target);
  };
  Rig four(kFourNames);
  size("resident block, the 4 names, bytes", four, "<= 2560 (160 para)");
  size("resident block, 1 name of 12 characters, bytes", one, "");
  Rig twenty(20), hundred(100), five(500), thousand(1000);
  size("resident block, 20 names of 12 characters, bytes", twenty, "<= 2848 (178 para)");
  size("resident block, 100 names of 12 characters, bytes", hundred, "");
  size("resident block, 500 names of 12 characters, bytes", five, "");
  size("resident block, 1000 names of 12 characters, bytes", thousand, "");
  char per[32];
  std::snprintf(per, sizeof per, "%.1f", double(thousand.Bytes() - twenty.Bytes()) / 980.0);
  Row("  each further name of 12 (1000 vs 20), bytes", per, "<= 14");
  // What DOS keeps for the 4 names: every block ZOT's PSP owns, its copy of
  // the environment among them if it kept it.
  {
    uint32_t blocks = 0, paras = 0, envParas = 0;
    for (const dosmodel::Mcb& m : four.b.dos().FullChain()) {
      if (m.owner != four.z().seg) continue;
      ++blocks;
      paras += m.size;
      if (m.data() == four.z().env) envParas = m.size;
    }
    Row("blocks ZOT keeps for the 4 names, bytes in all", N(blocks) + ", " + N(paras * 16) + " (" + N(paras) + " para)",
        "1, <= 2560 (160 para)");
    Row("  of them its environment's copy, bytes", N(envParas * 16) + " (" + N(envParas) + " para)", "0");
  }

  // Pass routes: instructions of ZOT's between the caller's INT 21h and the
  // DOS stub.
  {
    Rig r(1);
    r.z().SetWord("ResidentMark", 0, 0);
    Measure m = Request(r.z(), 0x3000);
    Row("pass, not resident: INT 21h -> previous handler", N(m.toDos), "<= 5");
  }
  {
    Rig r(1);
    r.z().SetWord("Hook", HB_BUSY, 0xFFFF);
    Measure m = Request(r.z(), 0x3000);
    Row("pass, busy: INT 21h -> previous handler", N(m.toDos), "<= 7");
  }
  {
    Measure m = Request(one.z(), 0x3000);
    Row("captured AH=30h (not watched), total ZOT instructions", N(m.zot), "<= 81");
    Row("  in: INT 21h up to the nested INT 21h/51h", N(m.in), "");
    Row("  out: after 51h returns, up to the far jump", N(m.zot - m.in), "");
  }
  // The copy guard's routes, ZOT's instructions in all (INT 21h 60h's own
  // work is DOS's): each request without a record, and after a served open
  // of E:\MISSION\M01.QMF by the same program (a record of M01.QMF being
  // read), or for the open after a create of C:\MISSION\M01.QMF.
  {
    struct Route {
      const char* what;
      uint16_t ax;
      std::string path;
      uint16_t before;  // 0: no record
    };
    const std::string own = "C:\\MISSION\\M01.QMF", cd = "E:\\MISSION\\M01.QMF";
    const Route routes[] = {
        {"close (3Eh)", 0x3E00, "", 0},
        {"close (3Eh), a record", 0x3E00, "", 0x3D00},
        {"exec (4Bh)", 0x4B00, "C:\\GAME.EXE", 0},
        {"exec (4Bh), a record", 0x4B00, "C:\\GAME.EXE", 0x3D00},
        {"create (3Ch) C:\\MISSION\\M01.QMF, recorded", 0x3C00, own, 0},
        {"create (3Ch) C:\\MISSION\\M01.QMF, refused", 0x3C00, own, 0x3D00},
        {"create (3Ch) C:\\MISSION\\NOTKEPT.QMF", 0x3C00, "C:\\MISSION\\NOTKEPT.QMF", 0},
        {"open for writing (3D01h) C:\\MISSION\\M01.QMF, refused", 0x3D01, own, 0x3D00},
        {"served open, C:'s file being written: passed", 0x3D00, cd, 0x3C00},
    };
    for (const Route& rt : routes) {
      Rig r(kFourNames);
      if (rt.before) Request(r.z(), rt.before, rt.before == 0x3C00 ? own : cd);
      Measure m = Request(r.z(), rt.ax, rt.path);
      const bool refused = m.cr.final.carry() && m.cr.final.ax() == 5 && m.cr.arrivals.back().function() != rt.ax >> 8;
      Row(rt.what, N(m.zot) + (refused ? " (refused)" : ""), "");
    }
  }

  // The tone: PIT clocks (one an instruction) from ZOT's speaker-on write
  // to its speaker-off write, with channel 0 as the BIOS left it and after
  // a game's single-byte read of port 40h.
  for (bool stray : {false, true}) {
    Rig r(kFourNames);
    if (stray) r.b.pit().Read(0x40, r.b.instructions());
    Request(r.z(), 0x3D00, "E:\\MISSION\\M01.QMF");
    uint64_t on = 0, off = 0;
    for (const PortAccess& p : r.b.ports())
      if (p.out && p.port == 0x61) ((p.value & 3) == 3 && !on ? on : off) = p.instr;
    Row(stray ? "  after one single-byte read of port 40h" : "tone, 800 Hz, speaker on, PIT clocks",
        N(off > on ? off - on : 0), ">= 65536, <= 98304 (1.5 tick lengths)");
  }

  // Opens by the names kept, the tone's wait left out. Served: the served
  // form E:\MISSION\ and a kept name, for every kept name, the costliest
  // printed (which it is, and the one the set is measured by: HIDDEN.QMF,
  // the last 12-character name); lower: the same path in lower case. Junk:
  // E:\ and 75 Q, 78 bytes before the 0. Not kept: E:\MISSION\NOTKEPT.QMF.
  // Not served: the served form of the measured name on the drives no
  // CD-ROM drive can be, C: (the install drive) and A: (a floppy), and with
  // the extensions naming E:, on D: too; the costliest of them.
  std::printf("\n  opens, ZOT instructions                       served   lower   junk   not kept   not served\n");
  struct Set {
    const char* what;
    std::vector<KeptFile> names;
    std::string measured;
    std::vector<uint8_t> cds;
    const char* drives = nullptr;  // a row for the drives served
  };
  const std::vector<std::string> twelve = TwelveNames(1000), mixed = MixedNames(1000);
  const std::vector<Set> sets = {
      {"4 names (M01.QMF, ..., HIDDEN.QMF)", kFourNames, "HIDDEN.QMF", {}, "drives served (INT 2Fh requests), no extensions"},
      {"1000 names of 12 characters", Plain(twelve), twelve.back(), {}},
      {"1000 names of lengths 1 to 12", Plain(mixed), mixed.back(), {}},
      {"4 names, the CD-ROM extensions naming E:", kFourNames, "HIDDEN.QMF", {4}, "drives served (INT 2Fh requests), a CD at E:"},
  };
  bool allServed = true, lowerServed = true, othersPassed = true, notServedPassed = true;
  uint64_t worstServed = 0, worstLower = 0, worstJunk = 0, worstNotKept = 0, worstNotServed = 0;
  std::vector<std::pair<std::string, std::string>> drives;  // set, its ServedDrives
  for (const Set& set : sets) {
    Rig r(set.names, set.cds);
    if (!r.Kept()) continue;
    if (set.drives) drives.push_back({set.drives, ServedDrives(r.z()) + " (" + N(r.installMultiplex) + ")"});
    const Open measured = OpenCost(r.z(), "E:\\MISSION\\" + set.measured);
    const Open measuredLower = OpenCost(r.z(), LowerAZ("E:\\MISSION\\" + set.measured));
    Open costliest, costliestLower;
    std::string which, whichLower;
    for (const KeptFile& k : set.names) {
      const Open o = OpenCost(r.z(), "E:\\MISSION\\" + k.name);
      const Open lower = OpenCost(r.z(), LowerAZ("e:\\mission\\" + k.name));
      allServed = allServed && o.toned;
      lowerServed = lowerServed && lower.toned;
      if (o.cost > costliest.cost) costliest = o, which = k.name;
      if (lower.cost > costliestLower.cost) costliestLower = lower, whichLower = LowerAZ(k.name);
    }
    const Open junk = OpenCost(r.z(), "E:\\" + std::string(75, 'Q'));
    const Open notKept = OpenCost(r.z(), "E:\\MISSION\\NOTKEPT.QMF");
    othersPassed = othersPassed && !junk.toned && !notKept.toned;
    std::string notServedOn = "CA";
    if (!set.cds.empty()) notServedOn += 'D';
    Open notServed;
    for (char d : notServedOn) {
      const Open o = OpenCost(r.z(), std::string(1, d) + ":\\MISSION\\" + set.measured);
      notServedPassed = notServedPassed && !o.toned;
      notServed.cost = std::max(notServed.cost, o.cost);
    }
    worstServed = std::max({worstServed, measured.cost, costliest.cost});
    worstLower = std::max({worstLower, measuredLower.cost, costliestLower.cost});
    worstJunk = std::max(worstJunk, junk.cost);
    worstNotKept = std::max(worstNotKept, notKept.cost);
    worstNotServed = std::max(worstNotServed, notServed.cost);
    allServed = allServed && measured.toned;
    lowerServed = lowerServed && measuredLower.toned;
    std::printf("  %-44s %7llu %7llu %6llu %10llu %12llu\n", set.what, (unsigned long long)measured.cost,
                (unsigned long long)measuredLower.cost, (unsigned long long)junk.cost,
                (unsigned long long)notKept.cost, (unsigned long long)notServed.cost);
    std::printf("    costliest kept name: %-21s %7llu\n", which.c_str(), (unsigned long long)costliest.cost);
    std::printf("    costliest in lower case: %-17s %15llu\n", whichLower.c_str(),
                (unsigned long long)costliestLower.cost);
  }
  std::printf("\n");
  Row("served open, upper case (costliest above)", N(worstServed), "<= 310");
  Row("served open, lower case (costliest above)", N(worstLower), "<= 310");
  Row("78-byte junk", N(worstJunk), "<= 150");
  Row("E:\\MISSION\\NOTKEPT.QMF", N(worstNotKept), "<= 300");
  Row("the served form on a drive not served", N(worstNotServed), "<= 150");
  std::printf("  %s\n", allServed && lowerServed && othersPassed && notServedPassed
                            ? "every kept name served in either case; junk, not kept and not served passed on"
                            : "NOT every open decided right:");
  if (!allServed) std::printf("    a kept name in upper case was passed on\n");
  if (!lowerServed) std::printf("    a kept name in lower case was passed on\n");
  if (!othersPassed) std::printf("    junk or a name not kept was redirected\n");
  if (!notServedPassed) std::printf("    the served form on a drive not served was redirected\n");
  for (const auto& [what, letters] : drives) Row(what.c_str(), letters, "");
  std::printf("\n");

  // The install's own time: ZOT C over 3,000 names M0000.QMF, ... with all
  // memory, every instruction of the run.
  {
    Bench b(DosConfig(5, 0));
    AddNames(b, NineByteNames());
    Zot z = Install(b, map, image);
    Row("ZOT C over 3000 names of 9 bytes, all memory, instructions",
        z.install.stop == Stop::Kept ? N(z.install.instructions) : "not kept", "<= 7000000");
  }
  std::printf("\n");

  // Little memory: the program's block alone ends memory, so that DOS has
  // no block for the index and it goes into the store's free room. 3,000
  // names M0000.QMF, ...: how many ZOT says it keeps, and whether the
  // first and last of them are served and the next one is not.
  std::printf("  program block before ZOT C, 3000 names      names kept   first, last served; next passed\n");
  for (uint16_t block : {uint16_t(0x0C00), uint16_t(0x1100), uint16_t(0x2000)}) {
    Config cfg = DosConfig(5, 0);
    cfg.dos.topOfMemory = TopOfMemoryFor(image, block);
    Bench b(cfg);
    const std::vector<std::string> names = NineByteNames();
    AddNames(b, names);
    Zot z = Install(b, map, image);
    if (z.install.stop != Stop::Kept) {
      std::printf("  %04Xh paragraphs                             not kept\n", block);
      continue;
    }
    const uint16_t kept = z.Word("FileCount");
    const std::string out = b.dos().Stdout();
    const bool warned = out.find("Warning -> only " + std::to_string(kept) + " names kept") != std::string::npos;
    const bool right = OpenCost(z, "E:\\MISSION\\" + names[0]).toned &&
                       OpenCost(z, "E:\\MISSION\\" + names[kept - 1]).toned &&
                       (kept == names.size() || !OpenCost(z, "E:\\MISSION\\" + names[kept]).toned);
    std::printf("  %04Xh paragraphs (%2u KB)                     %5u%-9s   %s\n", block, block / 64, kept,
                kept == names.size() ? "" : warned ? " (warned)" : " (UNSAID)", right ? "yes" : "NO");
  }
  std::printf("\n");

  // The same, four paragraphs apart, where the index must share the store
  // with about a thousand names: the names kept must never fall as the
  // block grows.
  {
    std::printf("  names kept of 3000 of 9 bytes, program block in paragraphs:\n");
    uint16_t before = 0;
    bool never = true;
    std::string row;
    int inRow = 0;
    for (uint16_t block = 0x0B30; block <= 0x0B70; block = uint16_t(block + 4)) {
      Config cfg = DosConfig(5, 0);
      cfg.dos.topOfMemory = TopOfMemoryFor(image, block);
      Bench b(cfg);
      AddNames(b, NineByteNames());
      Zot z = Install(b, map, image);
      const uint16_t kept = z.install.stop == Stop::Kept ? z.Word("FileCount") : 0;
      never = never && kept >= before;
      before = kept;
      char cell[24];
      std::snprintf(cell, sizeof cell, "  %04Xh %5u", block, kept);
      row += cell;
      if (++inRow == 5) {
        std::printf("  %s\n", row.c_str());
        row.clear();
        inRow = 0;
      }
    }
    if (!row.empty()) std::printf("  %s\n", row.c_str());
    std::printf("  %s\n\n", never ? "more memory never kept fewer names" : "MORE MEMORY KEPT FEWER NAMES");
  }

  // Stacks, over every request measured above.
  Row("caller's stack below the interrupt frame, bytes", N(depth.caller), "<= 18");
  Row("private stack used (below ResidentStackTop), bytes", N(depth.priv),
      "of " + N(map.Offset("ResidentStackTop") - map.Offset("ResidentStackBottom")));
  return 0;
}
