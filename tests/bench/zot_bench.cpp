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
#include <set>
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


// Names built to collide: ABCxEFGy.QMz, differing only in their 4th, 8th
// and 12th characters.
std::string Colliding(uint8_t x, uint8_t y, uint8_t z) {
  std::string s = "ABC?EFG?.QM?";
  s[3] = char(x);
  s[7] = char(y);
  s[11] = char(z);
  return s;
}

// The characters DOS takes in a name: digits, letters, its punctuation and
// the bytes 80h to FFh.
std::string NameCharacters() {
  std::string s = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()-@^_`{}~";
  for (int c = 0x80; c <= 0xFF; ++c) s += char(c);
  return s;
}

// The first 3,000 of ABCxEFGy.QMz with x, y and z over 0-9 and A-E, in the
// order x, y, z.
std::vector<std::string> CollidingNames() {
  static const char kDigits[] = "0123456789ABCDE";
  std::vector<std::string> v;
  for (const char* x = kDigits; *x; ++x)
    for (const char* y = kDigits; *y; ++y)
      for (const char* z = kDigits; *z && v.size() < 3000; ++z) v.push_back(Colliding(*x, *y, *z));
  return v;
}

// The dword of four name bytes, as the search loads it.
uint32_t NameDword(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The hashes a build may file its names by (redirector/nameindex.h), of an
// upper-cased name zero-padded to `width`: the one before names built to
// collide were spread, h = (h + d) x S, and today's.
using HashFunction = uint32_t (*)(const uint8_t*, int, uint32_t);
uint32_t OldHash(const uint8_t* padded, int width, uint32_t seed) {
  uint32_t h = 0;
  for (int i = 0; i < width; i += 4) h = (h + NameDword(padded + i)) * seed;
  return h;
}
uint32_t TodaysHash(const uint8_t* padded, int width, uint32_t seed) {
  uint32_t h = 0;
  for (int i = 0; i < width; i += 4) {
    const uint64_t m = uint64_t(h + NameDword(padded + i)) * seed;
    h = uint32_t(m) + uint32_t(m >> 32);
  }
  return h;
}
const struct {
  const char* name;
  HashFunction hash;
} kHashes[] = {{"today's hash", TodaysHash}, {"the hash before", OldHash}};

// The seeds the build tried before names built to collide were spread
// (installer/indexbuild.cpp).
constexpr uint32_t kOldSeeds[] = {0x9E3779B1, 0x85EBCA6B, 0xC2B2AE35, 0x27D4EB2F,
                                  0x165667B1, 0xD3A2646D, 0xFD7046C5, 0xB55A4F09};

// Built against those seeds: for each seed S, 375 names ABCxEFGy.QMz with
// x S^2 + y S + z = 0 modulo 256 (x and y over NameCharacters in order,
// each name once). The old hash of such names differs only in its top
// byte, by S (x S^2 + y S + z): under S, all 375 have one hash.
std::vector<std::string> NamesAgainstOldSeeds() {
  const std::string chars = NameCharacters();
  std::vector<std::string> v;
  std::set<std::string> made;
  for (uint32_t s : kOldSeeds) {
    int n = 0;
    for (size_t i = 0; i < chars.size() && n < 375; ++i)
      for (size_t j = 0; j < chars.size() && n < 375; ++j) {
        const uint8_t x = uint8_t(chars[i]), y = uint8_t(chars[j]);
        const uint8_t z = uint8_t(0u - (x * s * s + y * s));
        if (chars.find(char(z)) == std::string::npos) continue;
        const std::string name = Colliding(x, y, z);
        if (made.insert(name).second) v.push_back(name), ++n;
      }
  }
  return v;
}

// A name as printed: bytes above 7Fh as <hex>.
std::string Shown(const std::string& s) {
  std::string out;
  char hex[8];
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    std::snprintf(hex, sizeof hex, "<%02X>", c);
    out += hex;
  }
  return out;
}

// The resident index's group of 12-byte names, read from the installed
// copy: its seed, shift, and each bucket's names.
struct Group12 {
  uint32_t seed = 0;
  uint8_t shift = 0;
  std::vector<std::vector<std::string>> buckets;
};
Group12 ReadGroup12(Zot& z) {
  Group12 g;
  const uint16_t kg = 2 * 8;  // KeptGroups[2]: Seed, Buckets, Shift, Dwords
  g.seed = z.b.dos().Peek32(z.At("KeptGroups", kg));
  const uint16_t words = z.Word("KeptGroups", kg + 4);
  g.shift = uint8_t(z.b.dos().Peek16(z.At("KeptGroups", kg + 6)));
  const uint32_t count = 1u << (32 - g.shift);
  for (uint32_t b = 0; b < count; ++b) {
    const uint16_t from = z.b.dos().Peek16(Linear(z.seg, uint16_t(words + 2 * b)));
    const uint16_t to = z.b.dos().Peek16(Linear(z.seg, uint16_t(words + 2 * b + 2)));
    std::vector<std::string> names;
    for (uint16_t at = from; at < to; at = uint16_t(at + 12)) {
      std::string n(12, '\0');
      for (int i = 0; i < 12; ++i) n[size_t(i)] = char(z.b.dos().Peek8(Linear(z.seg, uint16_t(at + i))));
      names.push_back(n);
    }
    g.buckets.push_back(names);
  }
  return g;
}

// Which of kHashes files every name of the group in its bucket; -1: none.
int HashOf(const Group12& g) {
  for (int h = 0; h < int(sizeof kHashes / sizeof kHashes[0]); ++h) {
    bool all = true;
    for (uint32_t b = 0; b < g.buckets.size() && all; ++b)
      for (const std::string& n : g.buckets[b])
        all = all && kHashes[h].hash(reinterpret_cast<const uint8_t*>(n.data()), 12, g.seed) >> g.shift == b;
    if (all) return h;
  }
  return -1;
}

// The names ABCxEFGy.QMz not kept (x, y and z over NameCharacters) whose
// miss costs most by their bucket: the names the search compares them with,
// and the dwords each compare takes. The first `most` of them, costliest
// first.
std::vector<std::string> CostliestMisses(const Group12& g, HashFunction hash, size_t most) {
  const std::string chars = NameCharacters();
  std::vector<std::pair<uint32_t, std::string>> worst;  // (cost, name), a heap's worth
  for (char x : chars)
    for (char y : chars)
      for (char z : chars) {
        const std::string n = Colliding(uint8_t(x), uint8_t(y), uint8_t(z));
        const auto& bucket = g.buckets[hash(reinterpret_cast<const uint8_t*>(n.data()), 12, g.seed) >> g.shift];
        uint32_t cost = 0;
        bool kept = false;
        for (const std::string& k : bucket) {
          int same = 0;
          while (same < 3 && NameDword(reinterpret_cast<const uint8_t*>(k.data()) + 4 * same) ==
                                 NameDword(reinterpret_cast<const uint8_t*>(n.data()) + 4 * same))
            ++same;
          kept = kept || same == 3;
          cost += 1 + uint32_t(std::min(same + 1, 3));
        }
        if (kept || (worst.size() == most && cost <= worst.back().first)) continue;
        worst.push_back({cost, n});
        std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (worst.size() > most) worst.pop_back();
      }
  std::vector<std::string> v;
  for (const auto& w : worst) v.push_back(w.second);
  return v;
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
  // the extensions naming E:, on D: too; the costliest of them. Names built
  // to collide (3,000 of 12 characters, more than the store holds: the
  // measured name is the last one kept) are shown too, but judged in rows
  // of their own below, not in the ordinary sets' worst figures.
  std::printf("\n  opens, ZOT instructions                       served   lower   junk   not kept   not served\n");
  struct Set {
    const char* what;
    std::vector<KeptFile> names;
    std::string measured;
    std::vector<uint8_t> cds;
    const char* drives = nullptr;  // a row for the drives served
    bool built = false;            // names built to collide: rows of their own below
  };
  const std::vector<std::string> twelve = TwelveNames(1000), mixed = MixedNames(1000);
  const std::vector<std::string> colliding = CollidingNames(), againstOld = NamesAgainstOldSeeds();
  const std::vector<Set> sets = {
      {"4 names (M01.QMF, ..., HIDDEN.QMF)", kFourNames, "HIDDEN.QMF", {}, "drives served (INT 2Fh requests), no extensions"},
      {"1000 names of 12 characters", Plain(twelve), twelve.back(), {}},
      {"1000 names of lengths 1 to 12", Plain(mixed), mixed.back(), {}},
      {"4 names, the CD-ROM extensions naming E:", kFourNames, "HIDDEN.QMF", {4}, "drives served (INT 2Fh requests), a CD at E:"},
      {"3000 names ABCxEFGy.QMz", Plain(colliding), "", {}, nullptr, true},
      {"3000 ABCxEFGy.QMz built against the old seeds", Plain(againstOld), "", {}, nullptr, true},
  };
  // For each set of names built to collide: the install's instructions, and
  // the costliest miss among the names of their form not kept.
  struct Collided {
    const char* what;
    uint64_t install = 0;
    size_t kept = 0;
    std::string hash, name;
    uint64_t notKept = 0;
  };
  std::vector<Collided> collided;
  bool allServed = true, lowerServed = true, othersPassed = true, notServedPassed = true;
  uint64_t worstServed = 0, worstLower = 0, worstJunk = 0, worstNotKept = 0, worstNotServed = 0;
  std::vector<std::pair<std::string, std::string>> drives;  // set, its ServedDrives
  for (const Set& set : sets) {
    Rig r(set.names, set.cds);
    if (!r.Kept()) continue;
    if (set.drives) drives.push_back({set.drives, ServedDrives(r.z()) + " (" + N(r.installMultiplex) + ")"});
    // The names the store kept, from the first: all of an ordinary set;
    // 3,000 of 12 characters are more than it holds, and the measured name
    // is then the last one kept.
    const size_t kept = r.z().Word("FileCount");
    allServed = allServed && (set.built || kept == set.names.size());
    const std::string measuredName = set.built ? set.names[kept - 1].name : set.measured;
    const Open measured = OpenCost(r.z(), "E:\\MISSION\\" + measuredName);
    const Open measuredLower = OpenCost(r.z(), LowerAZ("E:\\MISSION\\" + measuredName));
    Open costliest, costliestLower;
    std::string which, whichLower;
    for (size_t i = 0; i < kept && i < set.names.size(); ++i) {
      const KeptFile& k = set.names[i];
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
      const Open o = OpenCost(r.z(), std::string(1, d) + ":\\MISSION\\" + measuredName);
      notServedPassed = notServedPassed && !o.toned;
      notServed.cost = std::max(notServed.cost, o.cost);
    }
    std::printf("  %-44s %7llu %7llu %6llu %10llu %12llu\n", set.what, (unsigned long long)measured.cost,
                (unsigned long long)measuredLower.cost, (unsigned long long)junk.cost,
                (unsigned long long)notKept.cost, (unsigned long long)notServed.cost);
    std::printf("    costliest kept name: %-21s %7llu\n", Shown(which).c_str(), (unsigned long long)costliest.cost);
    std::printf("    costliest in lower case: %-17s %15llu\n", Shown(whichLower).c_str(),
                (unsigned long long)costliestLower.cost);
    allServed = allServed && measured.toned;
    lowerServed = lowerServed && measuredLower.toned;
    if (set.built) {
      Collided c{set.what, r.z().install.instructions, kept};
      const Group12 g = ReadGroup12(r.z());
      const int h = HashOf(g);
      c.hash = h < 0 ? "a hash the bench does not know" : kHashes[h].name;
      if (h >= 0)
        for (const std::string& n : CostliestMisses(g, kHashes[h].hash, 6)) {
          const Open o = OpenCost(r.z(), "E:\\MISSION\\" + n);
          othersPassed = othersPassed && !o.toned;
          if (o.cost > c.notKept) c.notKept = o.cost, c.name = n;
        }
      collided.push_back(c);
      continue;
    }
    worstServed = std::max({worstServed, measured.cost, costliest.cost});
    worstLower = std::max({worstLower, measuredLower.cost, costliestLower.cost});
    worstJunk = std::max(worstJunk, junk.cost);
    worstNotKept = std::max(worstNotKept, notKept.cost);
    worstNotServed = std::max(worstNotServed, notServed.cost);
  }
  std::printf("\n");
  Row("served open, upper case (costliest, sets not built to collide)", N(worstServed), "<= 310");
  Row("served open, lower case (costliest, sets not built to collide)", N(worstLower), "<= 310");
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
  // Names built to collide, from the opens above: the install over them,
  // and a miss in their fullest bucket, by the hash that the installed
  // copy's index shows: the name of their form not kept that is compared
  // with most names, and dwords, there.
  for (const Collided& c : collided) {
    std::printf("  %s: %zu kept, the index filed by %s\n", c.what, c.kept, c.hash.c_str());
    Row("  ZOT C over them, all memory, instructions", N(c.install), "<= 7000000");
    Row(("  not kept, costliest of their form: " + Shown(c.name)).c_str(), N(c.notKept), "<= 300");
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
