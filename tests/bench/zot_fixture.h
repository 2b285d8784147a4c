// The bench tests' common start: ZOT.COM and its linker map as make built
// them, or the test skipped where they are missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "bench.h"
#include "ld_map.h"

namespace zotrig {

class ZotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(ZOT_COM_PATH).good() || !std::ifstream(ZOT_MAP_PATH).good())
      GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
    image = bench::Bench::ReadFile(ZOT_COM_PATH);
    map = bench::LdMap::Load(ZOT_MAP_PATH);
  }

  std::vector<uint8_t> image;
  bench::LdMap map;
};

}  // namespace zotrig
