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
  const uint32_t from = word(map.Offset("KeptNames") + 2), to = uint32_t(word(map.Offset("KeptSize"))) * 16;
  if (from != map.Offset("ResidentTexts") || to < from || to > 0x10000) k.error = "the index lies outside the kept block";
  for (uint32_t at = from; at < to && at < 0x10000; ++at) k.slots += char(dos.Peek8(Linear(seg, uint16_t(at))));
  k.pathLength = word(map.Offset("CapturedPath"));
  k.pathAt = word(map.Offset("CapturedPath") + 2);
  if (k.pathLength > 65) k.error = "the path block holds " + std::to_string(k.pathLength) + " bytes";
  return k;
}

std::vector<std::string> ReadKeptNames(dosmodel::DosModel& dos, uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  auto word = [&](uint32_t off) { return dos.Peek16(Linear(seg, uint16_t(off))); };
  std::vector<std::string> names;
  const uint16_t groups = word(map.Offset("KeptNames")), first = word(map.Offset("KeptNames") + 2);
  for (uint16_t g = 0; g < groups; ++g) {
    const uint16_t record = uint16_t(first + 16 * g);  // the group record: names at +4, count +6, length +12
    const uint16_t at = word(record + 4u), count = word(record + 6u);
    const uint8_t length = dos.Peek8(Linear(seg, uint16_t(record + 12)));
    for (uint16_t k = 0; k < count; ++k) {
      std::string name;
      for (uint8_t i = 0; i < length; ++i) name += char(dos.Peek8(Linear(seg, uint16_t(at + k * length + i))));
      names.push_back(name);
    }
  }
  return names;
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
