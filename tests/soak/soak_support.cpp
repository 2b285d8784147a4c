#include "soak_support.h"

#include <cstdio>
#include <fstream>

using dosmodel::Linear;

namespace soak {

bool ZotBuilt() { return std::ifstream(ZOT_COM_PATH).good() && std::ifstream(ZOT_MAP_PATH).good(); }

const std::vector<uint8_t>& ZotImage() {
  static const std::vector<uint8_t> image = bench::Bench::ReadFile(ZOT_COM_PATH);
  return image;
}

const bench::LdMap& ZotMap() {
  static const bench::LdMap map = bench::LdMap::Load(ZOT_MAP_PATH);
  return map;
}

void Ranges::AddVar(uint16_t seg, const std::string& name, uint32_t size) {
  const uint32_t at = Linear(seg, uint16_t(ZotMap().Offset(name)));
  Add(at, at + size);
}

bool Ranges::Has(uint32_t a) const {
  for (const auto& [lo, hi] : r)
    if (a >= lo && a < hi) return true;
  return false;
}

std::string ForeignWrites(const std::vector<uint8_t>& before, const uint8_t* after,
                          const Ranges& allowed, size_t maxReport) {
  std::string out;
  size_t n = 0;
  for (uint32_t a = 0; a < before.size(); ++a) {
    if (before[a] == after[a] || allowed.Has(a)) continue;
    if (n++ < maxReport) {
      char line[64];
      std::snprintf(line, sizeof line, "%05X: %02X -> %02X\n", a, before[a], after[a]);
      out += line;
    }
  }
  if (n > maxReport) out += "... " + std::to_string(n) + " bytes in all\n";
  return out;
}

Ranges BlocksOf(dosmodel::DosModel& dos, uint16_t psp) {
  Ranges r;
  for (const dosmodel::Mcb& m : dos.FullChain())
    if (m.owner == psp) r.Add(Linear(m.seg, 0), Linear(m.next(), 0));
  return r;
}

KeptTexts ReadKeptTexts(dosmodel::DosModel& dos, uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  auto word = [&](uint32_t off) { return dos.Peek16(Linear(seg, uint16_t(off))); };
  KeptTexts k;
  k.count = word(map.Offset("NameTable"));
  k.base = word(map.Offset("NameTable") + 2);
  std::string names;
  for (uint16_t i = 1; i <= k.count; ++i) {
    const uint16_t len = word(k.base + 4u * i), pos = word(k.base + 4u * i + 2);
    k.slots += char(len) + std::string(1, char(len >> 8)) + char(pos) + char(pos >> 8);
    for (uint16_t b = 0; b < len; ++b) names += char(dos.Peek8(Linear(seg, uint16_t(pos + b))));
  }
  k.slots += names;
  k.pathLength = word(map.Offset("CapturedPath"));
  k.pathAt = word(map.Offset("CapturedPath") + 2);
  if (k.pathLength > 65) k.error = "the path block holds " + std::to_string(k.pathLength) + " bytes";
  return k;
}

Ranges ResidentWritable(uint16_t seg, uint16_t pathAt) {
  const bench::LdMap& map = ZotMap();
  Ranges r;
  r.Add(Linear(seg, pathAt), Linear(seg, uint16_t(pathAt + 65)));
  r.AddVar(seg, "CapturedPath", 2);  // its length; the position stays
  for (const char* v : {"PeekSegment", "StackOwner", "ResidentMark"}) r.AddVar(seg, v, 2);
  if (map.Find("SpeakerReady")) r.AddVar(seg, "SpeakerReady", 1);
  r.AddVar(seg, "Hook", 36);
  r.AddVar(seg, "SavedCallerEsp", 4);
  const uint32_t lo = map.Offset("ResidentStackBottom"), hi = map.Offset("ResidentStackTop");
  r.Add(Linear(seg, uint16_t(lo)), Linear(seg, uint16_t(hi)));
  return r;
}

}  // namespace soak
