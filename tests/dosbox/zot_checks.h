// Checks shared by the ZOT DOSBox tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

#define REQUIRE_ZOT_AND_CLIENTS()                                                        \
  do {                                                                                   \
    if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built"; \
    if (!dosbox::have_clients()) GTEST_SKIP() << "DOS test clients not built";           \
  } while (0)

namespace zot_checks {

// A DOS version for `ver set`, as a test parameter.
struct Version {
  int major, minor;  // 0 0: DOSBox's own 5.0
};

inline void PrintTo(const Version& v, std::ostream* os) {
  if (v.major)
    *os << "DOS " << v.major << "." << v.minor;
  else
    *os << "DOSBox's default DOS version";
}

// An OPENTEST path step: the path buffer after the call, the bytes read.
struct Open {
  size_t step;
  std::string path;
  std::string data;
};

// The open succeeded on the expected file, left the path buffer as
// expected and kept every register.
inline void expect_open(const dosbox::Result& r, const Open& o) {
  const auto& st = r.step(o.step);
  SCOPED_TRACE("step " + std::to_string(o.step) + ": " + st.line);
  auto f = dosbox::parse_fields(st.out);
  EXPECT_EQ(f["PATH"], o.path) << r.describe();
  EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u) << f["OPEN"];
  EXPECT_EQ(f["DATA"], o.data);
  EXPECT_EQ(f["REGS"], "OK");
  EXPECT_EQ(st.exit_code, 0);
}

// The INT 21h vector an OPENTEST step printed.
inline std::string int21(const dosbox::Result& r, size_t step) {
  return dosbox::parse_fields(r.step(step).out)["INT21"];
}

// A symbol's value from the linker map beside ZOT.COM (build/zot.map):
// "TextStore", "ImageParagraphs", "SignatureArea"; nullopt without one.
inline std::optional<unsigned long> map_symbol(const std::string& name) {
  std::ifstream map(std::filesystem::path(dosbox::zot_com_path()).parent_path() / "zot.map");
  const std::regex line("^\\s*0x([0-9a-fA-F]+)\\s+" + name + " = ");
  std::smatch m;
  for (std::string text; std::getline(map, text);)
    if (std::regex_search(text, m, line)) return std::stoul(m[1], nullptr, 16);
  return std::nullopt;
}

// ZOT's memory figures, in paragraphs of its program block (PSP included),
// from ZOT.COM's size and the linker map.
struct MemoryFigures {
  unsigned loaded;   // the PSP and the file: what DOS loads
  unsigned entry;    // ImageParagraphs: what the entry asks before anything
                     // (enough for /U, the help and a second ZOT C)
  unsigned install;  // TextStore and a 2 KB store: what an install asks
};

inline std::optional<MemoryFigures> memory_figures() {
  const auto image = map_symbol("ImageParagraphs"), store = map_symbol("TextStore");
  std::error_code ec;
  const auto size = std::filesystem::file_size(dosbox::zot_com_path(), ec);
  if (!image || !store || ec) return std::nullopt;
  return MemoryFigures{static_cast<unsigned>(16 + (size + 15) / 16), static_cast<unsigned>(*image),
                       static_cast<unsigned>((*store + 2048 + 15) / 16)};
}

// A line that runs ZOT.COM from the tools drive with the tail in a program
// block of exactly `paragraphs`: LEAVE leaves free that much and what the
// copy of the environment takes.
inline std::string in_block(unsigned paragraphs, const std::string& tail) {
  return "LEAVE +" + std::to_string(paragraphs) + " T:\\ZOT.COM " + tail;
}

// A LEAVE step: what the child printed, and LEAVE's own lines after it.
struct Launched {
  std::string out;
  std::map<std::string, std::string> fields;  // EXEC= FREE= ENV=
};

inline Launched launched(const dosbox::Result& r, size_t step) {
  const std::string& all = r.step(step).out;
  const size_t at = all.rfind("EXEC=");
  if (at == std::string::npos || (at != 0 && all[at - 1] != '\n')) return {all, {}};
  return {all.substr(0, at), dosbox::parse_fields(all.substr(at))};
}

// The premise of a LEAVE +paragraphs step: it left the child's program
// block that much (FREE= is ENV= + 1 + paragraphs) and the child ran.
inline void expect_block(const dosbox::Result& r, size_t step, unsigned paragraphs) {
  SCOPED_TRACE("step " + std::to_string(step) + ": " + r.step(step).line);
  auto f = launched(r, step).fields;
  ASSERT_EQ(f["EXEC"].rfind("OK ", 0), 0u) << r.describe();
  EXPECT_EQ(std::stoul(f["FREE"]), std::stoul(f["ENV"]) + 1 + paragraphs) << r.step(step).out;
  EXPECT_EQ(f["EXEC"], "OK " + std::to_string(r.step(step).exit_code));
}

// One memory block as an MCBS step printed it.
struct Block {
  unsigned mcb = 0, owner = 0, size = 0;
  bool program = false;  // the block is its owner's PSP, and env its word at 2Ch
  unsigned env = 0;
};

// The memory chain an MCBS step printed, in order.
inline std::vector<Block> memory_chain(const dosbox::Result& r, size_t step) {
  std::vector<Block> chain;
  for (const auto& line : dosbox::lines_of(r.step(step).out)) {
    Block b;
    const int n = std::sscanf(line.c_str(), "%4x %4x %4x ENV=%4x", &b.mcb, &b.owner, &b.size, &b.env);
    if (n < 3) continue;
    b.program = n == 4;
    chain.push_back(b);
  }
  return chain;
}

// While resident, a copy at PSP psp (hex, as the INT 21h vector shows it)
// owns its program block alone, and its PSP names no environment: the copy
// DOS made for the run was given back.
inline void expect_one_block(const dosbox::Result& r, size_t step, const std::string& psp) {
  SCOPED_TRACE("step " + std::to_string(step) + ": " + r.step(step).line);
  const unsigned owner = static_cast<unsigned>(std::stoul(psp, nullptr, 16));
  std::vector<Block> owned;
  for (const Block& b : memory_chain(r, step))
    if (b.owner == owner) owned.push_back(b);
  ASSERT_EQ(owned.size(), 1u) << "blocks owned by " << psp << ":\n" << r.step(step).out;
  EXPECT_EQ(owned[0].mcb + 1, owner) << "the block owned is not the copy's program block";
  EXPECT_TRUE(owned[0].program) << r.step(step).out;
  EXPECT_EQ(owned[0].env, 0u) << "PSP:2Ch of the copy still names an environment";
}

}  // namespace zot_checks
