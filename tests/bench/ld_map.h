// Symbols from a GNU ld map file (ld -Map), for reading a program's
// variables in emulated memory. For a flat .COM linked at 100h the value is
// the offset in the program's segment.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class LdMap {
 public:
  static LdMap Load(const std::string& path);  // throws std::runtime_error
  static LdMap Parse(const std::string& text);

  // By exact name ("zot::DosVersion", "ImageEnd", "f(unsigned short)"),
  // else by name without a parameter list, else by the last "::" part.
  // Symbols with internal linkage are found through their input section
  // (-fdata-sections names it after the mangled symbol). nullopt when
  // missing or ambiguous.
  std::optional<uint32_t> Find(const std::string& name) const;
  uint32_t Offset(const std::string& name) const;  // throws std::out_of_range
  // Size of the input section the symbol starts, when known.
  std::optional<uint32_t> SizeOf(const std::string& name) const;

  const std::map<std::string, uint32_t>& symbols() const { return symbols_; }

 private:
  std::map<std::string, uint32_t> symbols_;       // as the map names them
  std::map<std::string, uint32_t> sectionSyms_;   // from .bss.X / .data.X ...
  std::map<uint32_t, uint32_t> sectionSize_;      // input section start -> size
};

}  // namespace bench
