// Shared pieces of the soak tests: ZOT's image and map, memory snapshots
// compared against the ranges a run may change, and a walk of ZOT's
// TextStore.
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

// ZOT's TextStore in a copy's segment.
struct StoreState {
  uint16_t used = 0, free = 0, tableBytes = 0;
  uint16_t liveBytes = 0, holeBytes = 0;
  std::string error;  // "" when the block walk is consistent
};
StoreState ReadStore(dosmodel::DosModel& dos, uint16_t seg);

// The writable parts of a resident copy's segment while it serves requests.
Ranges ResidentWritable(uint16_t seg);

}  // namespace soak
