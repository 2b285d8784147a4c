// zot_bench: ZOT's resident size, instruction counts on each route of its
// INT 21h gate, and stack depths, printed beside their targets. Figures are
// printed, never judged here.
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

std::string Name(int i) {
  char n[16];
  std::snprintf(n, sizeof n, "MISS%04d.QMF", i);
  return n;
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

// A 65-byte path E:\PPPPPPPP\PPPP...\ ending in `name`.
std::string HitPath(const std::string& name) {
  std::string path = "E:\\";
  while (path.size() + name.size() < 65) path += (path.size() - 3) % 9 == 8 ? '\\' : 'P';
  if (path.back() != '\\') path.back() = '\\';
  return path + name;
}

// The bench's own four short names, for the sizes and the 65-byte hit.
const char* const kShortNames[] = {"M01.QMF", "M02.QMF", "M01.BRF", "M02.BRF"};

// Installed with `files` names of 12 characters in C:\MISSION (or the four
// short ones). A hit's tone waits one BIOS tick length of PIT clocks; that
// wait is subtracted.
struct Rig {
  Bench b;
  std::optional<Zot> oz;
  Zot& z() { return *oz; }
  explicit Rig(const std::vector<std::string>& names) : b(DosConfig(5, 0)) {
    for (const std::string& n : names) b.dos().AddFile("C:\\MISSION\\" + n, "x");
    oz.emplace(Install(b, map, image));
  }
  explicit Rig(int files, bool shortNames = false) : b(DosConfig(5, 0)) {
    if (shortNames)
      for (const char* n : kShortNames) b.dos().AddFile(std::string("C:\\MISSION\\") + n, "x");
    else
      for (int i = 1; i <= files; ++i) b.dos().AddFile("C:\\MISSION\\" + Name(i), "x");
    oz.emplace(Install(b, map, image));
  }
  bool Kept() const { return oz->install.stop == Stop::Kept; }
  uint32_t Bytes() const { return uint32_t(oz->install.paragraphs) * 16; }
};

void Row(const char* what, const std::string& figure, const std::string& target) {
  std::printf("  %-52s %14s   %s\n", what, figure.c_str(), target.c_str());
}
std::string N(uint64_t v) { return std::to_string(v); }

}  // namespace

int main() {
  try {
    image = Bench::ReadFile(ZOT_COM_PATH);
    map = LdMap::Load(ZOT_MAP_PATH);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zot_bench: %s (run make dos first)\n", e.what());
    return 1;
  }

  Rig one(1);
  if (!one.Kept()) {
    std::fprintf(stderr, "zot_bench: install ended %s %s\n", StopName(one.z().install.stop),
                 one.z().install.error.c_str());
    return 1;
  }
  uint16_t envParas = 0;
  for (const dosmodel::Mcb& m : one.b.dos().Chain())
    if (m.data() == one.z().env) envParas = m.size;

  std::printf("ZOT.COM resident figures (bench: unicorn over the DOS model, DOS 5.0)\n\n");
  std::printf("  %-52s %14s   %s\n", "", "figure", "target");

  // The resident program block: 31h's DX x 16, by the names kept.
  auto size = [](const std::string& what, const Rig& r, const std::string& target) {
    Row(what.c_str(), r.Kept() ? N(r.Bytes()) + " (" + N(r.Bytes() / 16) + " para)" : "not kept", target);
  };
  Rig four(4, true);
  size("resident block, the 4 short names, bytes", four, "<= 2432 (152 para)");
  size("resident block, 1 name of 12 characters, bytes", one, "");
  Rig twenty(20), hundred(100), five(500), thousand(1000);
  size("resident block, 20 names of 12 characters, bytes", twenty, "<= 2688 (168 para)");
  size("resident block, 100 names of 12 characters, bytes", hundred, "");
  size("resident block, 500 names of 12 characters, bytes", five, "");
  size("resident block, 1000 names of 12 characters, bytes", thousand, "");
  char per[32];
  std::snprintf(per, sizeof per, "%.1f", double(thousand.Bytes() - twenty.Bytes()) / 980.0);
  Row("  each further name (1000 vs 20), bytes", per, "<= 18 (length + 6)");
  Row("environment block kept with it, bytes", N(envParas * 16u) + " (" + N(envParas) + " para)", "");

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
  const uint64_t other = Request(one.z(), 0x3000).zot;
  {
    Measure m = Request(one.z(), 0x3000);
    Row("captured AH=30h, total ZOT instructions", N(m.zot), "<= 81");
    Row("  in: INT 21h up to the nested INT 21h/51h", N(m.in), "");
    Row("  out: after 51h returns, up to the far jump", N(m.zot - m.in), "");
  }

  // Open requests: a 30-byte path, kept names of 12 characters.
  const std::string miss = "E:\\MISSION\\ABCDEF\\NOTKEPT1.QMF";
  const uint64_t missAt1 = Request(one.z(), 0x3D00, miss).zot;
  std::snprintf(per, sizeof per, "%.1f", double(missAt1 - other) / 30.0);
  Row("open capture per path byte ((30-byte miss@1 - AH=30h) / 30)", per, "<= 10 (incl. 1 name)");
  {
    // 65 bytes, the last of the four names at its very end.
    std::string path = "E:\\MISSION\\";
    const std::string name = kShortNames[3];
    while (path.size() + 1 + name.size() < 65) path += 'D';
    path += "\\" + name;
    Measure h = Request(four.z(), 0x3D00, path);
    Row("open, 65-byte path, 4 short names: hit (last), no wait", N(h.zot - h.wait),
        "<= 1320 (wait excluded: " + N(h.wait) + ")");
  }

  // The tone: PIT clocks (one an instruction) from ZOT's speaker-on write
  // to its speaker-off write, with channel 0 as the BIOS left it and after
  // a game's single-byte read of port 40h.
  for (bool stray : {false, true}) {
    Rig r(4, true);
    if (stray) r.b.pit().Read(0x40, r.b.instructions());
    Request(r.z(), 0x3D00, "E:\\MISSION\\M01.QMF");
    uint64_t on = 0, off = 0;
    for (const PortAccess& p : r.b.ports())
      if (p.out && p.port == 0x61) ((p.value & 3) == 3 && !on ? on : off) = p.instr;
    Row(stray ? "  after one single-byte read of port 40h" : "tone, 800 Hz, speaker on, PIT clocks",
        N(off > on ? off - on : 0), ">= 65536, <= 98304 (1.5 tick lengths)");
  }

  // The name index: misses and hits by names kept. The miss is E:\ and 63 Q
  // before the last kept name, so that the 65 bytes read hold none; the hit
  // is 65 bytes ending in the last kept name. The tone's wait is left out.
  std::printf("\n  names kept (MSN00000.QMF, ...)              miss     hit   resident\n");
  struct Set {
    const char* what;
    std::vector<std::string> names;
    uint64_t miss = 0, hit = 0;
    uint32_t bytes = 0;
  };
  std::vector<Set> sets;
  for (int n : {1, 4, 20, 100, 1000, 2900}) sets.push_back({"", TwelveNames(n)});
  sets.push_back({"", MixedNames(1000)});
  for (size_t k = 0; k < sets.size(); ++k) {
    Set& s = sets[k];
    Rig r(s.names);
    if (!r.Kept()) continue;
    const std::string& last = s.names.back();
    s.miss = Request(r.z(), 0x3D00, "E:\\" + std::string(63, 'Q') + last).zot;
    Measure h = Request(r.z(), 0x3D00, HitPath(last));
    s.hit = h.zot - h.wait;
    s.bytes = r.Bytes();
    char what[64];
    std::snprintf(what, sizeof what, k + 1 < sets.size() ? "%zu of 12 characters" : "%zu of mixed lengths",
                  s.names.size());
    std::printf("  %-40s %9llu %7llu   %5u (%u para)\n", what, (unsigned long long)s.miss,
                (unsigned long long)s.hit, s.bytes, s.bytes / 16);
  }
  std::printf("  targets: miss@4 <= 900; miss@1000 <= 2 x miss@4; mixed miss, hit <= 10000;\n"
              "           hit@4, hit@1000 <= 1320; 4 names <= 156 para, 20 names <= 168 para\n");
  if (sets.size() == 7 && sets[1].miss) {
    std::snprintf(per, sizeof per, "%.2f", double(sets[4].miss) / double(sets[1].miss));
    Row("miss@1000 / miss@4", per, "<= 2");
  }
  std::printf("\n");

  // Stacks, over every request measured above.
  Row("caller's stack below the interrupt frame, bytes", N(depth.caller), "<= 18");
  Row("private stack used (below ResidentStackTop), bytes", N(depth.priv),
      "of " + N(map.Offset("ResidentStackTop") - map.Offset("ResidentStackBottom")));
  return 0;
}
