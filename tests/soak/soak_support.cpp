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

StoreState ReadStore(dosmodel::DosModel& dos, uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  auto word = [&](uint32_t off) { return dos.Peek16(Linear(seg, uint16_t(off))); };
  StoreState s;
  s.used = word(map.Offset("UsedBytes"));
  s.free = word(map.Offset("FreeBytes"));
  const uint32_t start = map.Offset("TextStore");
  const uint32_t table = map.Offset("NameTable");
  if (word(table) != 0) s.tableBytes = uint16_t(4 * word(table) + 2);
  char buf[160];
  if (s.used + s.free + s.tableBytes != 2048) {
    std::snprintf(buf, sizeof buf, "UsedBytes %u + FreeBytes %u + table %u != 2048", s.used, s.free,
                  s.tableBytes);
    s.error = buf;
    return s;
  }
  uint32_t walk = start;
  const uint32_t end = start + s.used;
  while (walk < end) {
    const uint16_t owner = word(walk);
    uint32_t span;
    if (owner & 1) {
      span = owner / 2 + 2;
      s.holeBytes = uint16_t(s.holeBytes + span);
    } else {
      const uint16_t len = word(owner), pos = word(owner + 2u);
      if (pos != walk + 2) {
        std::snprintf(buf, sizeof buf, "block at %04X: owner %04X points at %04X", walk, owner, pos);
        s.error = buf;
        return s;
      }
      span = len + 2u;
      s.liveBytes = uint16_t(s.liveBytes + span);
    }
    if (span < 2) {
      s.error = "zero-length block";
      return s;
    }
    walk += span;
  }
  if (walk != end) {
    std::snprintf(buf, sizeof buf, "block walk ends at %04X, UsedBytes says %04X", walk, end);
    s.error = buf;
  }
  return s;
}

Ranges ResidentWritable(uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  Ranges r;
  r.AddVar(seg, "TextStore", 2048);
  r.AddVar(seg, "TempSlots", 80);
  for (const char* v : {"UsedBytes", "FreeBytes", "FirstHole", "TempIndex", "PeekSegment",
                        "StackOwner", "ResidentMark"})
    r.AddVar(seg, v, 2);
  r.AddVar(seg, "CapturedPath", 4);
  // The installer's texts keep their blocks in the store; compaction slides
  // those down and fixes each owner's position word (never its length).
  for (const char* v : {"ProgramTitle", "CommandText", "SearchPattern", "FoundName"}) {
    const uint16_t position = uint16_t(map.Offset(v) + 2);
    r.Add(Linear(seg, position), Linear(seg, uint16_t(position + 2)));
  }
  r.AddVar(seg, "Hook", 36);
  r.AddVar(seg, "SavedCallerEsp", 4);
  const uint32_t lo = map.Offset("ResidentStackBottom"), hi = map.Offset("ResidentStackTop");
  r.Add(Linear(seg, uint16_t(lo)), Linear(seg, uint16_t(hi)));
  return r;
}

}  // namespace soak
