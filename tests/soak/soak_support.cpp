/*
 * Loads the built ZOT program and its link map once per process, and uses the map's symbols to
 * find a copy's data in modelled DOS memory. Symbol offsets become linear addresses through the
 * segment the copy was loaded at. AddVar, BlocksOf and ResidentWritable build the range sets that
 * ForeignWrites excuses when it compares a snapshot with later memory. ReadKeptTexts takes the
 * resident index as raw bytes and checks its layout, while ReadKeptNames walks the same group
 * records and returns the names without those checks.
 */
#include "soak_support.h"

#include <cstdio>
#include <fstream>

using dosmodel::Linear;

namespace soak {

bool ZotBuilt() { return std::ifstream(ZOT_COM_PATH).good() && std::ifstream(ZOT_MAP_PATH).good(); }

const std::vector<uint8_t>& ZotImage() {
  // Read on the first call and kept for the life of the process, so a program rebuilt meanwhile
  // goes unnoticed.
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
  // Ranges may overlap and lie in any order; one with lo equal to hi matches nothing.
  for (const auto& [lo, hi] : r)
    if (a >= lo && a < hi) return true;
  return false;
}

std::string ForeignWrites(const std::vector<uint8_t>& before, const uint8_t* after,
                          const Ranges& allowed, size_t maxReport) {
  std::string out;
  size_t n = 0;
  // `after` must hold at least before.size() bytes. Only values are compared, so rewriting a byte
  // with its old value does not show.
  for (uint32_t a = 0; a < before.size(); ++a) {
    if (before[a] == after[a] || allowed.Has(a)) continue;
    // n goes on counting past maxReport, so the closing line gives the full total.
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

namespace {

// KeptGroups' records: {Seed (4 bytes), Buckets (2), Shift (1), unused},
// one a width of 4, 8 and 12 bytes.
constexpr uint16_t kGroups = 3, kGroupSize = 8, kBucketsField = 4, kShiftField = 6;

struct Group {
  uint16_t buckets = 0;  // offset of its 2^k + 1 bucket words
  uint32_t count = 0;    // 2^k
  uint16_t width = 0;
};

Group GroupAt(dosmodel::DosModel& dos, uint16_t seg, uint16_t g) {
  const uint32_t record = Linear(seg, uint16_t(ZotMap().Offset("KeptGroups") + kGroupSize * g));
  Group group;
  group.buckets = dos.Peek16(record + kBucketsField);
  const uint8_t shift = dos.Peek8(record + kShiftField);
  // The count is 2^(32 - Shift): a shift of 28 gives 16 buckets. A shift outside 17..31 gives 0,
  // which callers take as an unusable record, and which keeps the C++ shift below 32 bits.
  group.count = shift >= 17 && shift <= 31 ? 1u << (32 - shift) : 0;
  group.width = uint16_t(4 * (g + 1));
  return group;
}

}  // namespace

KeptTexts ReadKeptTexts(dosmodel::DosModel& dos, uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  auto word = [&](uint32_t off) { return dos.Peek16(Linear(seg, uint16_t(off))); };
  auto bytes = [&](uint32_t from, uint32_t length) {
    std::string s;
    // Stops at the end of the segment, so a length running past it gives a shorter string instead
    // of wrapping to offset 0.
    for (uint32_t at = from; at < from + length && at < 0x10000; ++at)
      s += char(dos.Peek8(Linear(seg, uint16_t(at))));
    return s;
  };
  KeptTexts k;
  k.groups = bytes(map.Offset("KeptGroups"), kGroups * kGroupSize);
  k.servedForm = bytes(map.Offset("ServedForm"), 10);
  // KeptSize counts 16-byte paragraphs: 120h of them end the block at 1200h.
  const uint32_t from = map.Offset("ResidentTexts"), to = uint32_t(word(map.Offset("KeptSize"))) * 16;
  if (to < from || to > 0x10000) k.error = "the kept block ends before its index";
  k.index = bytes(from, to > from ? to - from : 0);
  // Each group's bucket words, then its names, and the next group at once.
  uint32_t at = from;
  for (uint16_t g = 0; g < kGroups && k.error.empty(); ++g) {
    const Group group = GroupAt(dos, seg, g);
    // One word more than there are buckets, the last marking where the names end: 4 buckets at
    // 1000h put the names at 100Ah.
    const uint32_t names = group.buckets + 2 * (group.count + 1);
    if (group.count == 0 || group.buckets != at || names > to) {
      k.error = "group " + std::to_string(g) + " lies outside the kept block";
      break;
    }
    const uint16_t first = word(group.buckets), last = word(group.buckets + 2 * group.count);
    // Equal neighbouring words are an empty bucket; only a falling offset is an error.
    for (uint32_t b = 0; b < group.count && k.error.empty(); ++b)
      if (word(group.buckets + 2 * b) > word(group.buckets + 2 * (b + 1))) k.error = "bucket words out of order";
    if (first != names || last < first || (last - first) % group.width != 0 || last > to)
      k.error = "group " + std::to_string(g) + "'s names lie outside the kept block";
    // The next group's bucket words must start exactly where these names end, which the comparison
    // with `at` enforces.
    at = last;
  }
  return k;
}

std::vector<std::string> ReadKeptNames(dosmodel::DosModel& dos, uint16_t seg) {
  std::vector<std::string> names;
  for (uint16_t g = 0; g < kGroups; ++g) {
    const Group group = GroupAt(dos, seg, g);
    if (group.count == 0) continue;
    const uint16_t first = dos.Peek16(Linear(seg, group.buckets));
    const uint16_t last = dos.Peek16(Linear(seg, uint16_t(group.buckets + 2 * group.count)));
    // `at` is 32 bits wide so that it cannot wrap near 64K, and a remainder shorter than one name
    // is left out.
    for (uint32_t at = first; at + group.width <= last; at += group.width) {
      std::string name;
      for (uint16_t i = 0; i < group.width; ++i) name += char(dos.Peek8(Linear(seg, uint16_t(at + i))));
      // For a name that is all padding the search gives npos, and npos + 1 is 0, so the whole
      // string is erased.
      name.erase(name.find_last_not_of('\0') + 1);
      names.push_back(name);
    }
  }
  return names;
}

Ranges ResidentWritable(uint16_t seg) {
  const bench::LdMap& map = ZotMap();
  Ranges r;
  r.AddVar(seg, "CapturedName", 12);
  for (const char* v : {"PeekSegment", "StackOwner", "ResidentMark"}) r.AddVar(seg, v, 2);
  r.AddVar(seg, "Hook", 36);
  r.AddVar(seg, "SavedCallerEsp", 4);
  // The copy guard's records and the answer of its path request, in the PSP.
  r.AddVar(seg, "PspGuard", 28);
  r.AddVar(seg, "PathAnswer", 128);
  const uint32_t lo = map.Offset("ResidentStackBottom"), hi = map.Offset("ResidentStackTop");
  r.Add(Linear(seg, uint16_t(lo)), Linear(seg, uint16_t(hi)));
  return r;
}

}  // namespace soak
