// Shared pieces of the soak tests: ZOT's image and map, memory snapshots
// compared against the ranges a run may change, and the texts a resident
// copy keeps.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "ld_map.h"

namespace soak {

bool ZotBuilt();
const std::vector<uint8_t>& ZotImage();
const bench::LdMap& ZotMap();

// Linear [lo, hi) ranges a run may write.
struct Ranges {
  std::vector<std::pair<uint32_t, uint32_t>> r;
  void Add(uint32_t lo, uint32_t hi) { r.push_back({lo, hi}); }
  void AddVar(uint16_t seg, const std::string& name, uint32_t size);  // from the map
  bool Has(uint32_t a) const;
};

// First addresses that differ between two images outside `allowed`, as text
// ("" when none).
std::string ForeignWrites(const std::vector<uint8_t>& before, const uint8_t* after,
                          const Ranges& allowed, size_t maxReport = 8);

// The memory blocks a process owns (MCB header included): [lo, hi).
Ranges BlocksOf(dosmodel::DosModel& dos, uint16_t psp);

// What a resident copy keeps to decide an open: its group records
// (KeptGroups), the served form, and the index's bytes, the groups' bucket
// words and names from just past the private stack to the end of the kept
// block (redirector/nameindex.h).
struct KeptTexts {
  std::string groups;      // KeptGroups' bytes
  std::string servedForm;  // ":\MISSION\" or ":\CLASSIC\"
  std::string index;       // from ResidentTexts to the end of the kept block
  std::string error;       // "" when the groups lie one after another in the kept block
};
KeptTexts ReadKeptTexts(dosmodel::DosModel& dos, uint16_t seg);
// The names a resident copy's index holds, group by group and bucket by
// bucket, without their padding.
std::vector<std::string> ReadKeptNames(dosmodel::DosModel& dos, uint16_t seg);

// The parts of a resident copy's segment it may write while it serves
// requests: CapturedName, the peek segment, the gate's data, the copy
// guard's records and path answer, the private stack.
Ranges ResidentWritable(uint16_t seg);

}  // namespace soak
