// ZOT.COM installed on the bench: the install run, its variables in
// emulated memory through the linker map, and client requests through the
// resident copy. Shared by the resident tests and zot_bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench.h"
#include "ld_map.h"

namespace zotrig {

using bench::Bench;
using dosmodel::Linear;

// HookBlock offsets (resident/hookblock.h).
constexpr uint16_t HB_BUSY = 24, HB_ENTRY_OFFSET = 30, HB_ENTRY_SEGMENT = 32, HB_SIZE = 36;
constexpr uint16_t HB_SAVED_SS = 20, HB_PREVIOUS_OFFSET = 26;

inline bench::Config DosConfig(uint8_t major, uint8_t minor, uint64_t tickEvery = 0) {
  bench::Config c;
  c.dos.versionMajor = major;
  c.dos.versionMinor = minor;
  c.tickEvery = tickEvery;
  return c;
}

struct Zot {
  Bench& b;
  const bench::LdMap& map;
  uint16_t seg = 0;  // PSP of the installed copy: its code and data segment
  uint16_t env = 0;
  bench::RunResult install;
  size_t installArrivals = 0;  // arrivals of the install run

  uint32_t At(const std::string& sym, uint16_t plus = 0) const {
    return Linear(seg, uint16_t(map.Offset(sym) + plus));
  }
  uint16_t Word(const std::string& sym, uint16_t plus = 0) const { return b.dos().Peek16(At(sym, plus)); }
  void SetWord(const std::string& sym, uint16_t plus, uint16_t v) { b.dos().Poke16(At(sym, plus), v); }
  uint16_t Busy() const { return Word("Hook", HB_BUSY); }

  // An open (3Dh) of `path` from a fresh client, the path at its 0800h; the
  // client's PSP in *psp.
  Bench::ClientRun Open(const std::string& path, uint16_t* psp = nullptr, uint64_t limit = 5'000'000) {
    std::vector<uint8_t> asciz(path.begin(), path.end());
    asciz.push_back(0);
    return Request([&](dosmodel::Regs& r) {
      r.set_ax(0x3D00);
      r.set_dx(0x0800);
      if (psp) *psp = r.cs;
    }, asciz, limit);
  }

  // One request from a fresh client: the snippet is just INT 21h, with the
  // registers as `seed` leaves them.
  Bench::ClientRun Request(std::function<void(dosmodel::Regs&)> seed, std::vector<uint8_t> data = {},
                           uint64_t limit = 5'000'000) {
    Bench::Snippet s;
    s.code = {0xCD, 0x21};
    s.data = std::move(data);
    s.seed = std::move(seed);
    return b.RunSnippet(s, limit);
  }
};

// Where conventional memory must end for ZOT.COM's program block to have
// `paragraphs`: the DOS model's own layout, measured with a probe load.
inline uint16_t TopOfMemoryFor(const std::vector<uint8_t>& image, uint16_t paragraphs) {
  bench::Config probe;
  probe.dos.topOfMemory = 0x3000;
  Bench b(probe);
  dosmodel::Regs r = b.LoadCom(image, " C");
  const uint16_t got = uint16_t(b.dos().Peek16(Linear(r.cs, 2)) - r.cs);
  return uint16_t(probe.dos.topOfMemory - got + paragraphs);
}

// Loads ZOT.COM as C:\ZOT.COM with `tail` and runs it to its end.
inline Zot Install(Bench& b, const bench::LdMap& map, const std::vector<uint8_t>& image,
                   const std::string& tail = " C") {
  Zot z{b, map};
  dosmodel::LoadOptions opt;
  opt.programPath = "C:\\ZOT.COM";
  const size_t a0 = b.arrivals().size();
  dosmodel::Regs r = b.LoadCom(image, tail, opt);
  z.seg = r.cs;
  z.env = b.dos().Peek16(Linear(r.cs, 0x2C));
  z.install = b.Run(50'000'000);
  z.installArrivals = b.arrivals().size() - a0;
  return z;
}

// Fills `len` bytes below linear `top` with a pattern; Deepest() then gives
// how far below `top` anything was written.
constexpr uint8_t kFill = 0xA5;
inline void Fill(Bench& b, uint32_t top, uint32_t len) {
  b.dos().PokeBytes(top - len, std::vector<uint8_t>(len, kFill));
}
inline uint32_t Deepest(Bench& b, uint32_t top, uint32_t len) {
  for (uint32_t i = top - len; i < top; ++i)
    if (b.mem()[i] != kFill) return top - i;
  return 0;
}

// The first interrupt event with this vector, or nullptr.
inline const bench::IntEvent* FirstInt(const std::vector<bench::IntEvent>& ev, uint8_t vec, size_t from = 0) {
  for (size_t i = from; i < ev.size(); ++i)
    if (ev[i].vector == vec) return &ev[i];
  return nullptr;
}

}  // namespace zotrig
