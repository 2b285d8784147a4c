/*
 * Turns the text of a GNU ld map into name-to-address tables and answers lookups from them. Load
 * reads the file and hands it to Parse, which goes line by line and keeps listed symbols apart
 * from names derived from input section names. Find searches the listed symbols first and the
 * derived ones second, and both Offset and SizeOf go through it, so they share its matching rules.
 */
#include "ld_map.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

std::string Demangle(const std::string& s) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; a name it rejects
  // comes back unchanged.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(s.c_str(), nullptr, nullptr, &status),
                                           std::free);
  return status == 0 && d ? std::string(d.get()) : s;
}

std::string StripParams(const std::string& n) {
  size_t p = n.find('(');
  return p == std::string::npos ? n : n.substr(0, p);
}

std::string LastPart(const std::string& n) {
  // Parameters go first so that a "::" inside them is not taken for the last one: "a::f(b::c)"
  // gives "f".
  std::string s = StripParams(n);
  size_t p = s.rfind("::");
  return p == std::string::npos ? s : s.substr(p + 2);
}

// ".bss.res.CriticalErrorFlag" -> "CriticalErrorFlag",
// ".bss._ZL10localthing" -> "localthing"
std::string SymbolOfSection(const std::string& sec) {
  // Tried before the last-dot rule, which would turn ".text._Z1fv.part.0" into "0" instead of
  // "f()".
  size_t z = sec.find("._Z");
  if (z != std::string::npos) {
    std::string mangled = sec.substr(z + 1);
    size_t dotAfter = mangled.find('.');  // ".part.0", ".constprop.0"
    if (dotAfter != std::string::npos) mangled = mangled.substr(0, dotAfter);
    return Demangle(mangled);
  }
  size_t p = sec.rfind('.');
  // A plain ".text" has its only dot at 0 and names no symbol.
  return p == std::string::npos || p == 0 ? "" : sec.substr(p + 1);
}

}  // namespace

LdMap LdMap::Load(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw std::runtime_error("cannot read map file " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str());
}

LdMap LdMap::Parse(const std::string& text) {
  LdMap m;
  static const std::regex inputWithAddr(R"(^ (\.\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+\S.*$)");
  static const std::regex inputAlone(R"(^ (\.\S+)\s*$)");
  static const std::regex addrSize(R"(^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+\S.*$)");
  // A name may not start with 0, which keeps address and size pairs from passing as symbols.
  static const std::regex symbol(R"(^\s+0x([0-9a-fA-F]+)\s+([^\s0].*?)\s*$)");

  std::istringstream in(text);
  std::string line, pendingSection;
  bool inMap = false;
  auto addSection = [&](const std::string& sec, uint32_t addr, uint32_t size) {
    // Empty sections are skipped, so one sharing an address cannot overwrite the real size there.
    if (size) m.sectionSize_[addr] = size;
    std::string name = SymbolOfSection(sec);
    if (!name.empty() && size) m.sectionSyms_.emplace(name, addr);
  };
  while (std::getline(in, line)) {
    // In these patterns "." does not match a carriage return, so CRLF lines would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Linker script and memory map", 0) == 0) {
      inMap = true;
      continue;
    }
    if (!inMap) continue;
    std::smatch mt;
    // ld wraps after a long section name; if the next line is not its address and size, the name
    // is dropped and the line tried as usual.
    if (!pendingSection.empty()) {
      std::string sec = pendingSection;
      pendingSection.clear();
      if (std::regex_match(line, mt, addrSize)) {
        addSection(sec, uint32_t(std::stoul(mt[1], nullptr, 16)), uint32_t(std::stoul(mt[2], nullptr, 16)));
        continue;
      }
    }
    if (std::regex_match(line, mt, inputWithAddr)) {
      addSection(mt[1], uint32_t(std::stoul(mt[2], nullptr, 16)), uint32_t(std::stoul(mt[3], nullptr, 16)));
      continue;
    }
    if (std::regex_match(line, mt, inputAlone)) {
      pendingSection = mt[1];
      continue;
    }
    if (std::regex_match(line, mt, symbol)) {
      std::string name = mt[2];
      const uint32_t addr = uint32_t(std::stoul(mt[1], nullptr, 16));
      size_t eq = name.find(" = ");
      if (eq != std::string::npos) name = name.substr(0, eq);
      if (name.rfind("PROVIDE", 0) == 0 || name.rfind("ASSERT", 0) == 0) continue;
      // "f(unsigned short)" has a space but also a parenthesis, so it stays.
      const bool prose = name.find(' ') != std::string::npos && name.find('(') == std::string::npos;
      if (name.empty() || name[0] == '.' || name[0] == '*' || prose) continue;
      m.symbols_[name] = addr;
    }
  }
  return m;
}

// Exact name first, then without parameters, then the last "::" part; the
// first rule that matches decides, and more than one address is ambiguous.
// Symbols from section names count only when no listed symbol matches.
std::optional<uint32_t> LdMap::Find(const std::string& name) const {
  for (const auto* table : {&symbols_, &sectionSyms_}) {
    auto it = table->find(name);
    if (it != table->end()) return it->second;
    for (auto key : {StripParams, LastPart}) {
      // A set, so aliases at one address still count as a single match.
      std::set<uint32_t> addrs;
      for (const auto& [n, a] : *table)
        if (key(n) == name) addrs.insert(a);
      if (addrs.size() == 1) return *addrs.begin();
      if (addrs.size() > 1) return std::nullopt;
    }
  }
  return std::nullopt;
}

uint32_t LdMap::Offset(const std::string& name) const {
  if (auto a = Find(name)) return *a;
  throw std::out_of_range("no single symbol named " + name + " in the map");
}

std::optional<uint32_t> LdMap::SizeOf(const std::string& name) const {
  auto a = Find(name);
  if (!a) return std::nullopt;
  // Matches section starts only; a symbol further inside a section gives nullopt.
  auto it = sectionSize_.find(*a);
  if (it == sectionSize_.end()) return std::nullopt;
  return it->second;
}

}  // namespace bench
