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
  std::snprintf(n, sizeof n, "MISSN%03d.QMF", i);
  return n;
}

// Installed with `files` names of 12 characters in C:\MISSION. A hit's
// tone waits one BIOS tick length of PIT clocks; that wait is subtracted.
struct Rig {
  Bench b;
  std::optional<Zot> oz;
  Zot& z() { return *oz; }
  explicit Rig(int files, uint8_t major = 5, uint8_t minor = 0) : b(DosConfig(major, minor)) {
    for (int i = 1; i <= files; ++i) b.dos().AddFile("C:\\MISSION\\" + Name(i), "x");
    oz.emplace(Install(b, map, image));
  }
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
  if (one.z().install.stop != Stop::Kept) {
    std::fprintf(stderr, "zot_bench: install ended %s %s\n", StopName(one.z().install.stop),
                 one.z().install.error.c_str());
    return 1;
  }
  const uint32_t keptBytes = uint32_t(one.z().install.paragraphs) * 16;
  uint16_t envParas = 0;
  for (const dosmodel::Mcb& m : one.b.dos().Chain())
    if (m.data() == one.z().env) envParas = m.size;

  std::printf("ZOT.COM resident figures (bench: unicorn over the DOS model, DOS 5.0)\n\n");
  std::printf("  %-52s %14s   %s\n", "", "figure", "target");
  Row("resident program block, bytes (31h DX x 16)", N(keptBytes), "<= 4608");
  Row("resident program block, paragraphs", N(one.z().install.paragraphs), "<= 288");
  Row("environment block kept with it, bytes", N(envParas * 16u) + " (" + N(envParas) + " para)", "");

  // Pass routes: instructions of ZOT's between the caller's INT 21h and the
  // DOS stub.
  {
    Rig r(1);
    r.z().SetWord("ResidentMark", 0, 0);
    Measure m = Request(r.z(), 0x3000);
    Row("pass, not resident: INT 21h -> previous handler", N(m.toDos), "<= 8");
  }
  {
    Rig r(1);
    r.z().SetWord("Hook", HB_BUSY, 0xFFFF);
    Measure m = Request(r.z(), 0x3000);
    Row("pass, busy: INT 21h -> previous handler", N(m.toDos), "<= 8");
  }
  {
    Measure m = Request(one.z(), 0x3000);
    Row("captured AH=30h, total ZOT instructions", N(m.zot), "<= 90");
    Row("  in: INT 21h up to the nested INT 21h/51h", N(m.in), "");
    Row("  out: after 51h returns, up to the far jump", N(m.zot - m.in), "");
  }

  // Open requests: a 30-byte path, kept names of 12 characters.
  const std::string miss = "E:\\MISSION\\ABCDEF\\NOTKEPT1.QMF";
  uint64_t other = Request(one.z(), 0x3000).zot;
  uint64_t missBy[3] = {}, hitBy[3] = {};
  const int counts[3] = {1, 20, 100};
  for (int k = 0; k < 3; ++k) {
    Rig r(counts[k]);
    missBy[k] = Request(r.z(), 0x3D00, miss).zot;
    const std::string hit = "E:\\MISSION\\ABCDEF\\" + Name(counts[k]);  // the last name kept
    Measure h = Request(r.z(), 0x3D00, hit);
    hitBy[k] = h.zot - h.wait;
    char what[80];
    std::snprintf(what, sizeof what, "open, 30-byte path, %d names: miss", counts[k]);
    const uint64_t target = 60 * 30 + uint64_t(counts[k]) * (2 * 30 + 25) + 90;
    Row(what, N(missBy[k]), "<= " + N(target) + " (90 + 60/byte + 85/name)");
    std::snprintf(what, sizeof what, "open, 30-byte path, %d names: hit (last), no wait", counts[k]);
    Row(what, N(hitBy[k]), "wait excluded: " + N(h.wait));
  }
  char per[32];
  std::snprintf(per, sizeof per, "%.1f", double(missBy[0] - other) / 30.0);
  Row("open capture per path byte ((miss@1 - AH=30h) / 30)", per, "<= 60 per byte (incl. 1 name)");
  std::snprintf(per, sizeof per, "%.1f", double(missBy[2] - missBy[1]) / 80.0);
  Row("matching per name ((miss@100 - miss@20) / 80)", per, "<= 85 (2/byte x 30 + 25)");

  // Stacks, over every request measured above.
  Row("caller's stack below the interrupt frame, bytes", N(depth.caller), "<= 18");
  Row("private stack used (below ResidentStackTop), bytes", N(depth.priv),
      "of " + N(map.Offset("ResidentStackTop") - map.Offset("ResidentStackBottom")));
  return 0;
}
