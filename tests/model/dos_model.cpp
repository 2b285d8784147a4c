// DOS model: boot image, dispatcher, memory management, process lifetime.
#include "dos_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dosmodel {

namespace {

// Models DOS inside a memory image: interrupt vectors, memory control blocks, program segment
// prefixes and INT 21h. The constructor runs Boot, which fills the image; LoadCom then allocates
// the environment and program blocks, builds the PSP and returns the start registers. Int21 picks
// a handler by AH, changes the registers in place and records the call. The block chain exists
// only as headers in the image and is walked anew for each request. The current PSP, DTA and
// allocation strategy are shared by all handlers, and the Poke writes widen a dirty range that
// TakeDirtyRange hands out.
std::string Hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

// Cut to the eight characters of an MCB name field: "c:\games\story.com" gives "STORY".
std::string BaseName(const std::string& path) {
  size_t s = path.find_last_of("\\/:");
  std::string n = s == std::string::npos ? path : path.substr(s + 1);
  n = n.substr(0, n.find('.'));
  for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  return n.substr(0, 8);
}

}  // namespace

// The buffer stays the caller's: it must hold kMemSize bytes and outlive the model, and Boot wipes
// it.
DosModel::DosModel(uint8_t* mem, Config cfg) : mem_(mem), cfg_(std::move(cfg)) {
  if (!mem_) throw std::invalid_argument("DosModel needs a memory buffer");
  Boot();
}

DosModel::~DosModel() = default;

// ---------------------------------------------------------------------------
// memory access

std::string DosModel::PeekAsciz(uint32_t lin, size_t max) const {
  // Stops at the NUL, at max characters or at the end of the image, so a string cut short looks
  // like a complete one.
  std::string s;
  while (s.size() < max && lin < kMemSize && mem_[lin]) s.push_back(char(mem_[lin++]));
  return s;
}

// The dirty range is half open, from dirtyLo_ up to but not including dirtyHi_. lin must lie
// inside the image.
void DosModel::Poke8(uint32_t lin, uint8_t v) {
  mem_[lin] = v;
  dirtyLo_ = std::min(dirtyLo_, lin);
  dirtyHi_ = std::max(dirtyHi_, lin + 1);
}

void DosModel::Poke16(uint32_t lin, uint16_t v) {
  Poke8(lin, uint8_t(v));
  Poke8(lin + 1, uint8_t(v >> 8));
}

void DosModel::Poke32(uint32_t lin, uint32_t v) {
  Poke16(lin, uint16_t(v));
  Poke16(lin + 2, uint16_t(v >> 16));
}

void DosModel::PokeBytes(uint32_t lin, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  // Checked for the whole block first, so a write that does not fit changes nothing.
  if (lin + bytes.size() > kMemSize) throw std::out_of_range("write past the memory image");
  std::memcpy(mem_ + lin, bytes.data(), bytes.size());
  dirtyLo_ = std::min(dirtyLo_, lin);
  dirtyHi_ = std::max<uint32_t>(dirtyHi_, lin + uint32_t(bytes.size()));
}

void DosModel::PokeString(uint32_t lin, const std::string& s) {
  PokeBytes(lin, std::vector<uint8_t>(s.begin(), s.end()));
}

// The range is one span: single bytes written at 100h and 500h give 100h to 501h. UINT32_MAX and 0
// stand for nothing written, so a low end above the high end means empty.
std::pair<uint32_t, uint32_t> DosModel::TakeDirtyRange() {
  auto r = std::make_pair(dirtyLo_, dirtyHi_);
  dirtyLo_ = UINT32_MAX;
  dirtyHi_ = 0;
  return r;
}

// ---------------------------------------------------------------------------
// boot image

FarPtr DosModel::DefaultVector(uint8_t n) const {
  if (n == 0x08) return {kBiosTimerOffset, kBiosSegment};
  // Each vector has its own address, one byte from the next, so a stub has room for a single IRET
  // and no more.
  if (n < 0x20) return {uint16_t(kBiosStubBase + n), kBiosSegment};
  return {uint16_t(kDosStubBase + n), cfg_.dosSegment};
}

// The offset comes before the segment: vector 21h is the two words at 84h and 86h.
FarPtr DosModel::Vector(uint8_t n) const {
  return {Peek16(n * 4u), Peek16(n * 4u + 2)};
}

void DosModel::SetVector(uint8_t n, FarPtr p) {
  Poke16(n * 4u, p.off);
  Poke16(n * 4u + 2, p.seg);
}

void DosModel::Boot() {
  if (uint32_t(cfg_.dosSegment + cfg_.dosParagraphs) > cfg_.firstMcb)
    throw std::invalid_argument("DOS segment overlaps the MCB arena");
  std::memset(mem_, 0, kMemSize);

  // Default handlers: one IRET each, so an arrival tells which vector it was.
  for (int n = 0; n < 256; ++n) {
    FarPtr p = DefaultVector(uint8_t(n));
    SetVector(uint8_t(n), p);
    if (n != 0x08) Poke8(p.linear(), 0xCF);
  }
  PokeBytes(Linear(kBiosSegment, kBiosTimerOffset), {0xCD, 0x1C, 0xCF});  // int 1Ch; iret

  // BIOS data area: 640 KiB, tick count 0.
  Poke16(Linear(0x40, 0x13), 640);

  // List of lists: first MCB just below it, NUL device header at +22h.
  const uint16_t ds = cfg_.dosSegment;
  Poke16(Linear(ds, kLolOffset - 2), cfg_.firstMcb);
  const uint32_t nul = Linear(ds, kLolOffset + 0x22);
  Poke32(nul, 0xFFFFFFFFu);
  Poke16(nul + 4, 0x8004);
  PokeString(nul + 10, "NUL     ");

  calls_.clear();
  multiplex_.clear();
  stdout_.clear();
  stderr_.clear();
  log_.clear();
  handles_.clear();
  failFree_.clear();
  critErrOff_ = 0;
  lastExit_ = 0;
  strategy_ = 0;
  umbLinked_ = cfg_.umbLinked && !cfg_.umbs.empty();

  shellPsp_ = 0;
  if (cfg_.shell) {
    shellPsp_ = uint16_t(cfg_.firstMcb + 1);
    PlaceBlocks({{shellPsp_, 0x10, "COMMAND"}});
    const uint32_t p = Linear(shellPsp_, 0);
    PokeBytes(p, {0xCD, 0x20});
    Poke16(p + 2, cfg_.topOfMemory);
    Poke16(p + 0x16, shellPsp_);  // its own parent
    PokeBytes(p + 0x18, {1, 1, 1, 0, 2});
    for (int i = 5; i < 20; ++i) Poke8(p + 0x18 + i, 0xFF);
    Poke16(p + 0x32, 20);
    Poke16(p + 0x34, 0x18);
    Poke16(p + 0x36, shellPsp_);
  } else {
    PlaceBlocks({});
  }
  psp_ = shellPsp_;
  dta_ = {0x80, shellPsp_};
  TakeDirtyRange();
}

// Later calls see the new version, but a program already loaded keeps the one stored at 40h in its
// PSP.
void DosModel::SetVersion(uint8_t major, uint8_t minor) {
  cfg_.versionMajor = major;
  cfg_.versionMinor = minor;
}

// From 3.10 (minor 10, not 1) the flag is the byte before the InDOS flag. Earlier versions know it
// only once a candidate is planted; segment 0 means there is none.
FarPtr DosModel::CritErrAddress() const {
  if (cfg_.versionMajor > 3 || (cfg_.versionMajor == 3 && cfg_.versionMinor >= 10))
    return {uint16_t(cfg_.inDosOffset - 1), cfg_.dosSegment};
  if (critErrOff_) return {critErrOff_, cfg_.dosSegment};
  return {0, 0};
}

void DosModel::SetCritErr(uint8_t v) {
  FarPtr p = CritErrAddress();
  if (p.seg == 0) throw std::logic_error("no critical-error flag: plant a candidate first");
  Poke8(p.linear(), v);
}

void DosModel::PlantDos(uint16_t off, const std::vector<uint8_t>& bytes) {
  // Keeps a plant from running into the first MCB: 40h paragraphs allow 400h bytes.
  if (off + bytes.size() > size_t(cfg_.dosParagraphs) * 16)
    throw std::out_of_range("plant outside the DOS data segment");
  PokeBytes(Linear(cfg_.dosSegment, off), bytes);
}

void DosModel::PlantCritErrCandidate(uint16_t off, uint16_t flagOffset) {
  // These bytes are cmp byte [flagOffset],0, a jne and int 28h; the offset is stored low byte
  // first, so 0320h goes in as 20h 03h.
  PlantDos(off, {0x80, 0x3E, uint8_t(flagOffset), uint8_t(flagOffset >> 8), 0x00, 0x75, 0x00,
                 0xCD, 0x28});
  critErrOff_ = flagOffset;
}

// ---------------------------------------------------------------------------
// MCB chain

Mcb DosModel::ReadMcb(uint16_t seg) const {
  // The signature is not checked here, so callers test it before they trust the size. The size
  // leaves out the header paragraph.
  Mcb m;
  const uint32_t p = Linear(seg, 0);
  m.seg = seg;
  m.sig = char(mem_[p]);
  m.owner = Peek16(p + 1);
  m.size = Peek16(p + 3);
  for (int i = 0; i < 8 && mem_[p + 8 + i]; ++i) m.name.push_back(char(mem_[p + 8 + i]));
  return m;
}

void DosModel::WriteMcb(uint16_t seg, char sig, uint16_t owner, uint16_t size,
                        const std::string& name) {
  const uint32_t p = Linear(seg, 0);
  Poke8(p, uint8_t(sig));
  Poke16(p + 1, owner);
  Poke16(p + 3, size);
  for (int i = 0; i < 3; ++i) Poke8(p + 5 + i, 0);
  // Unused name bytes are zeroed, so a header rewritten without a name loses its old one.
  for (int i = 0; i < 8; ++i) Poke8(p + 8 + i, i < int(name.size()) ? uint8_t(name[i]) : 0);
}

// The last conventional paragraph, 9FFFh for a top of A000h. It is given up for a header only when
// there are upper memory regions.
uint16_t DosModel::LinkMcb() const { return uint16_t(cfg_.topOfMemory - 1); }

std::vector<Mcb> DosModel::Walk(bool throughUmb) const {
  std::vector<Mcb> out;
  uint32_t seg = cfg_.firstMcb;
  while (seg < 0xFFFF && out.size() < 0x10000) {
    Mcb m = ReadMcb(uint16_t(seg));
    if (m.sig != 'M' && m.sig != 'Z') break;
    out.push_back(m);
    uint32_t next = seg + m.size + 1u;
    if (m.sig == 'Z') {
      // While the link is off, the last conventional block is 'Z' but ends right at the link MCB,
      // so a full walk steps over. With the link on it is 'M' and the plain walk gets there too.
      const bool bridge = throughUmb && !cfg_.umbs.empty() && next == LinkMcb();
      if (!bridge) break;
    }
    seg = next;
  }
  return out;
}

std::vector<Mcb> DosModel::Chain() const { return Walk(false); }
std::vector<Mcb> DosModel::FullChain() const { return Walk(true); }

void DosModel::BuildUpperMemory() {
  if (cfg_.umbs.empty()) return;
  const uint16_t link = LinkMcb();
  // A DOS-owned block covers the hole up to the first region so that it is never handed out: from
  // 9FFFh to C800h its size is 2800h. Regions must be in ascending order and must not overlap.
  WriteMcb(link, 'M', kOwnerDos, uint16_t(cfg_.umbs[0].segment - link - 1), "SC");
  for (size_t i = 0; i < cfg_.umbs.size(); ++i) {
    const UmbRegion& u = cfg_.umbs[i];
    if (i + 1 == cfg_.umbs.size()) {
      WriteMcb(u.segment, 'Z', kOwnerFree, uint16_t(u.paragraphs - 1));
    } else {
      // The last paragraph of a region holds the header that covers the next hole: 1000h
      // paragraphs at C800h give a free block of FFEh and a header at D7FFh.
      const uint16_t gap = uint16_t(u.segment + u.paragraphs - 1);
      WriteMcb(u.segment, 'M', kOwnerFree, uint16_t(u.paragraphs - 2));
      WriteMcb(gap, 'M', kOwnerDos, uint16_t(cfg_.umbs[i + 1].segment - gap - 1), "SC");
    }
  }
}

// Rebuilds the chain from the first MCB, so earlier blocks are gone. Returns data segments, not
// header segments.
std::vector<uint16_t> DosModel::PlaceBlocks(const std::vector<BlockSpec>& blocks) {
  const uint32_t end = cfg_.umbs.empty() ? cfg_.topOfMemory : LinkMcb();
  std::vector<uint16_t> segs;
  uint32_t seg = cfg_.firstMcb;
  for (const BlockSpec& b : blocks) {
    // Leaves room for at least the header of the closing free block.
    if (seg + b.paragraphs + 1 >= end) throw std::length_error("blocks exceed conventional memory");
    WriteMcb(uint16_t(seg), 'M', b.owner, b.paragraphs, b.name);
    segs.push_back(uint16_t(seg + 1));
    seg += b.paragraphs + 1u;
  }
  const char lastSig = (!cfg_.umbs.empty() && umbLinked_) ? 'M' : 'Z';
  // This block ends exactly at the link MCB when there is one; SetUmbLink finds it by that.
  WriteMcb(uint16_t(seg), lastSig, kOwnerFree, uint16_t(end - seg - 1));
  BuildUpperMemory();
  return segs;
}

bool DosModel::SetUmbLink(bool linked) {
  if (cfg_.umbs.empty()) return false;
  uint32_t seg = cfg_.firstMcb;
  for (int guard = 0; guard < 0x10000; ++guard) {
    Mcb m = ReadMcb(uint16_t(seg));
    if (m.sig != 'M' && m.sig != 'Z') return false;
    // Tested before the 'Z' check because the block in front of the link is itself 'Z' while
    // unlinked. Only its signature changes.
    if (m.next() == LinkMcb()) {
      Poke8(Linear(m.seg, 0), linked ? 'M' : 'Z');
      umbLinked_ = linked;
      return true;
    }
    if (m.sig == 'Z') return false;
    seg = m.next();
  }
  return false;
}

// Only the signature is looked at, not whether the chain leads here. Segment 0 is refused first,
// as the header before it would wrap to FFFFh.
bool DosModel::ValidBlock(uint16_t dataSeg) const {
  if (dataSeg == 0) return false;
  const uint8_t sig = mem_[Linear(uint16_t(dataSeg - 1), 0)];
  return sig == 'M' || sig == 'Z';
}

// Merges the free blocks that follow a free block into it, as DOS does when it
// walks the chain to allocate.
void DosModel::Coalesce(uint16_t mcbSeg) {
  Mcb m = ReadMcb(mcbSeg);
  if (m.owner != kOwnerFree) return;
  bool changed = false;
  while (m.sig == 'M') {
    Mcb n = ReadMcb(m.next());
    if ((n.sig != 'M' && n.sig != 'Z') || n.owner != kOwnerFree) break;
    // The absorbed header becomes data too: 10h and 20h make 31h. Taking over a 'Z' ends the loop
    // and keeps the end of the chain marked.
    m.size = uint16_t(m.size + n.size + 1);
    m.sig = n.sig;
    changed = true;
  }
  if (changed) {
    Poke8(Linear(mcbSeg, 0), uint8_t(m.sig));
    Poke16(Linear(mcbSeg, 3), m.size);
  }
}

// Cuts a block to `paragraphs`; the rest becomes a free block after it.
void DosModel::Split(uint16_t mcbSeg, uint16_t paragraphs) {
  Mcb m = ReadMcb(mcbSeg);
  if (paragraphs >= m.size) return;
  const uint16_t rest = uint16_t(mcbSeg + 1 + paragraphs);
  // The rest inherits the signature, so the chain still ends where it did. Cutting 100h to 40h
  // leaves BFh, one paragraph going to the new header.
  WriteMcb(rest, m.sig, kOwnerFree, uint16_t(m.size - paragraphs - 1));
  Poke8(Linear(mcbSeg, 0), 'M');
  Poke16(Linear(mcbSeg, 3), paragraphs);
}

void DosModel::CoalesceAll() {
  uint32_t seg = cfg_.firstMcb;
  for (int guard = 0; guard < 0x10000; ++guard) {
    // Joined before the header is read, as the step to the next block needs the new size.
    Coalesce(uint16_t(seg));
    Mcb m = ReadMcb(uint16_t(seg));
    if (m.sig != 'M') break;
    seg = m.next();
  }
}

uint16_t DosModel::AllocateWith(uint16_t paragraphs, uint16_t owner, uint16_t strategy,
                                uint16_t* largest) {
  struct Free { uint16_t seg, size; bool high; };
  std::vector<Free> free;
  uint32_t seg = cfg_.firstMcb;
  for (int guard = 0; guard < 0x10000; ++guard) {
    // Free neighbours are joined first, so the candidates and the largest size reported count them
    // as one block.
    if (ReadMcb(uint16_t(seg)).owner == kOwnerFree) Coalesce(uint16_t(seg));
    Mcb m = ReadMcb(uint16_t(seg));
    if (m.sig != 'M' && m.sig != 'Z') break;
    if (m.owner == kOwnerFree) free.push_back({m.seg, m.size, m.seg >= cfg_.topOfMemory});
    if (m.sig == 'Z') break;
    seg = m.next();
  }

  const int fit = strategy & 3;
  const bool highOnly = strategy & 0x40, highFirst = strategy & 0x80;
  auto pick = [&](bool wantHigh, bool any) -> const Free* {
    const Free* best = nullptr;
    for (const Free& f : free) {
      if (!any && f.high != wantHigh) continue;
      if (f.size < paragraphs) continue;
      if (fit == 0 && !best) best = &f;
      // The strict comparison keeps the lowest of equally small blocks.
      if (fit == 1 && (!best || f.size < best->size)) best = &f;
      if (fit == 2) best = &f;
    }
    return best;
  };
  const Free* f = nullptr;
  if (highOnly) {
    f = pick(true, false);
  } else if (highFirst) {
    f = pick(true, false);
    if (!f) f = pick(false, false);
  } else {
    // Without the high bits a block from anywhere in the chain will do, so last fit can land in
    // linked upper memory.
    f = pick(false, true);
  }
  if (largest) {
    *largest = 0;
    for (const Free& g : free)
      if (!highOnly || g.high) *largest = std::max(*largest, g.size);
  }
  if (!f) return 0;

  uint16_t mcb = f->seg;
  if (fit == 2 && f->size > paragraphs) {
    // Last fit takes the top of the block.
    Mcb m = ReadMcb(mcb);
    // With 20h wanted from 100h at 1000h, the low part keeps DFh, the new header is at 10E0h and
    // the data at 10E1h.
    const uint16_t low = uint16_t(m.size - paragraphs - 1);
    const uint16_t top = uint16_t(mcb + 1 + low);
    WriteMcb(top, m.sig, owner, paragraphs);
    Poke8(Linear(mcb, 0), 'M');
    Poke16(Linear(mcb, 3), low);
    return uint16_t(top + 1);
  }
  Split(mcb, paragraphs);
  // Read again because Split may have turned the signature from 'Z' to 'M'.
  Mcb m = ReadMcb(mcb);
  WriteMcb(mcb, m.sig, owner, m.size);
  return uint16_t(mcb + 1);
}

uint16_t DosModel::Allocate(uint16_t paragraphs, uint16_t owner) {
  return AllocateWith(paragraphs, owner, strategy_, nullptr);
}

void DosModel::FreeProcess(uint16_t psp) {
  // Walks through upper memory even when unlinked, or blocks taken there would stay owned. Nothing
  // is joined here; the next allocation does that.
  for (const Mcb& m : Walk(true))
    if (m.owner == psp) Poke16(Linear(m.seg, 1), kOwnerFree);
}

// Returns to the parent: exit code, vectors 22h-24h from the PSP, parent PSP.
void DosModel::Terminate(uint8_t code, uint8_t type) {
  // Function 4Dh returns this word: staying resident with code 5 gives 0305h.
  lastExit_ = uint16_t(type << 8 | code);
  const uint32_t p = Linear(psp_, 0);
  const uint16_t parent = Peek16(p + 0x16);
  for (int i = 0; i < 3; ++i) {
    FarPtr v{Peek16(p + 0x0A + 4 * i), Peek16(p + 0x0C + 4 * i)};
    // An all-zero slot is skipped, as in the shell's PSP, where Boot leaves them blank.
    if (v.seg || v.off) SetVector(uint8_t(0x22 + i), v);
  }
  if (parent) psp_ = parent;
  dta_ = {0x80, psp_};
}

Outcome DosModel::Exit(uint8_t code) {
  // Saved because Terminate makes the parent current.
  const uint16_t psp = psp_;
  for (auto it = handles_.begin(); it != handles_.end();)
    it = it->second.psp == psp ? handles_.erase(it) : std::next(it);
  // Freeing changes only owner words, so Terminate can still read the parent and vectors from the
  // PSP.
  FreeProcess(psp);
  Terminate(code, 0);
  return {Outcome::Kind::Exit, code, 0};
}

// Sets a block's size the way function 4Ah does: the free blocks after it are
// joined first, so a shrink leaves one free block behind and a grow can use
// all of them. On failure *avail is the most the block can have.
bool DosModel::Resize(uint16_t mcb, uint16_t want, uint16_t* avail) {
  Mcb m = ReadMcb(mcb);
  Mcb n = ReadMcb(m.next());
  const bool nextFree = m.sig == 'M' && (n.sig == 'M' || n.sig == 'Z') && n.owner == kOwnerFree;
  if (nextFree) {
    Coalesce(n.seg);
    n = ReadMcb(n.seg);
  }
  if (want <= m.size) {
    Split(mcb, want);
    // Joins the part just cut off with a free block behind it, so a shrink leaves one free block.
    if (want < m.size) Coalesce(uint16_t(mcb + 1 + want));
    return true;
  }
  // The neighbour's header is gained as well: 50h next to a free 20h can reach 71h. The sum is 32
  // bits wide so that it cannot wrap.
  const uint32_t most = m.size + (nextFree ? n.size + 1u : 0u);
  if (most < want) {
    if (avail) *avail = uint16_t(most);
    return false;
  }
  // Takes the whole neighbour with its signature, then Split gives back what was not asked for.
  Poke8(Linear(mcb, 0), uint8_t(n.sig));
  Poke16(Linear(mcb, 3), uint16_t(most));
  Split(mcb, want);
  return true;
}

// At least 6 paragraphs stay. Unlike Exit, this leaves open handles and other blocks, such as the
// environment, with the process. A size that cannot be had leaves the block as it is.
Outcome DosModel::Keep(uint8_t code, uint16_t paragraphs) {
  paragraphs = std::max<uint16_t>(paragraphs, 6);
  if (ValidBlock(psp_)) Resize(uint16_t(psp_ - 1), paragraphs, nullptr);
  Terminate(code, 3);
  return {Outcome::Kind::Keep, code, paragraphs};
}

// ---------------------------------------------------------------------------
// program loading

Regs DosModel::LoadCom(const std::vector<uint8_t>& image, const std::string& tail,
                       const LoadOptions& opt) {
  // The tail starts at 81h and its carriage return must fit by FFh, the last byte of the PSP.
  if (tail.size() > 126) throw std::invalid_argument("command tail longer than 126 bytes");
  if (image.size() > 0xFF00 - 2) throw std::invalid_argument(".COM image too large");

  std::vector<uint8_t> env;
  for (const std::string& s : opt.environment) {
    env.insert(env.end(), s.begin(), s.end());
    env.push_back(0);
  }
  // An empty string ends the variables, then come the word 1 and the program path. "A=1" is stored
  // as A=1, 0, 0, 1, 0, path, 0.
  env.push_back(0);
  env.push_back(1);
  env.push_back(0);
  env.insert(env.end(), opt.programPath.begin(), opt.programPath.end());
  env.push_back(0);
  const uint16_t envParas = uint16_t((env.size() + 15) / 16);

  // Allocated before the program, which takes the whole largest block. DOS owns it until the PSP
  // segment is known; then it passes to the program so that Exit frees it.
  const uint16_t envSeg = AllocateWith(envParas, kOwnerDos, 0, nullptr);
  if (!envSeg) throw std::runtime_error("no memory for the environment");

  // The program gets the largest free block.
  uint16_t best = 0, bestSize = 0;
  CoalesceAll();
  for (const Mcb& m : Chain())
    if (m.owner == kOwnerFree && m.size > bestSize) best = m.seg, bestSize = m.size;
  // PSP, image and 100h bytes of stack, rounded up: a 1000h-byte image needs 120h paragraphs.
  const uint32_t need = (0x100 + image.size() + 0x100 + 15) / 16;
  if (!best || bestSize < need) {
    // A failed load gives the environment back.
    Poke16(Linear(uint16_t(envSeg - 1), 1), kOwnerFree);
    throw std::runtime_error("not enough memory to load the program");
  }
  const uint16_t psp = uint16_t(best + 1);
  {
    Mcb m = ReadMcb(best);
    WriteMcb(best, m.sig, psp, m.size, BaseName(opt.programPath));
  }
  Poke16(Linear(uint16_t(envSeg - 1), 1), psp);
  PokeBytes(Linear(envSeg, 0), env);

  const uint32_t p = Linear(psp, 0);
  PokeBytes(p, std::vector<uint8_t>(0x100, 0));
  PokeBytes(p, {0xCD, 0x20});
  Poke16(p + 2, uint16_t(psp + bestSize));
  PokeBytes(p + 5, {0x9A, 0xF0, 0xFE, 0x1D, 0xF0});
  // Terminate restores these three vectors, which undoes what the program set them to.
  for (int i = 0; i < 3; ++i) {
    FarPtr v = Vector(uint8_t(0x22 + i));
    Poke16(p + 0x0A + 4 * i, v.off);
    Poke16(p + 0x0C + 4 * i, v.seg);
  }
  // psp_ still names the parent here; it must not change before this line.
  Poke16(p + 0x16, psp_);
  PokeBytes(p + 0x18, {1, 1, 1, 0, 2});
  for (int i = 5; i < 20; ++i) Poke8(p + 0x18 + i, 0xFF);
  Poke16(p + 0x2C, envSeg);
  Poke16(p + 0x32, 20);
  Poke16(p + 0x34, 0x18);
  Poke16(p + 0x36, psp);
  Poke32(p + 0x38, 0xFFFFFFFFu);
  Poke16(p + 0x40, uint16_t(cfg_.versionMinor << 8 | cfg_.versionMajor));
  PokeBytes(p + 0x50, {0xCD, 0x21, 0xCB});
  for (uint32_t fcb : {0x5Cu, 0x6Cu}) PokeString(p + fcb + 1, "           ");
  Poke8(p + 0x80, uint8_t(tail.size()));
  PokeString(p + 0x81, tail);
  Poke8(p + 0x81 + uint32_t(tail.size()), 0x0D);
  PokeBytes(p + 0x100, image);

  psp_ = psp;
  dta_ = {0x80, psp};

  Regs r;
  r.cs = r.ds = r.es = r.ss = psp;
  r.ip = 0x100;
  const uint32_t blockBytes = uint32_t(bestSize) * 16;
  // The stack starts at the top of the block or of the 64 KiB segment: 200h paragraphs give 1FFEh,
  // 1000h or more give FFFEh.
  const uint16_t sp = blockBytes >= 0x10000 ? 0xFFFE : uint16_t(blockBytes - 2);
  // A near return with this zero goes to offset 0 of the PSP, where the int 20h is.
  Poke16(p + sp, 0);
  r.esp = sp;
  r.ecx = 0x00FF;
  r.edx = psp;
  r.esi = 0x0100;
  r.edi = sp;
  r.ebp = 0x091C;
  r.flags = 0x0202;
  return r;
}

// ---------------------------------------------------------------------------
// INT 21h

Outcome DosModel::Int21(Regs& r) {
  CallRecord rec{r.ax(), r.bx(), r.cx(), r.dx(), r.ds, r.es, psp_, 0, false, true};
  Outcome out;
  switch (r.ah()) {
    case 0x02:
      stdout_.push_back(char(r.dl()));
      r.set_al(r.dl());
      break;
    case 0x09: {
      uint32_t lin = Linear(r.ds, r.dx());
      for (int n = 0; n < 0x10000 && mem_[lin] != '$'; ++n) stdout_.push_back(char(mem_[lin++]));
      r.set_al('$');
      break;
    }
    case 0x0E:
      if (r.dl() < 26 && drives_.count(char('A' + r.dl()))) cfg_.currentDrive = r.dl();
      r.set_al(uint8_t(std::max<int>(5, drives_.empty() ? 0 : drives_.rbegin()->first - 'A' + 1)));
      break;
    case 0x19:
      r.set_al(cfg_.currentDrive);
      break;
    case 0x1A:
      dta_ = {r.dx(), r.ds};
      break;
    case 0x25:
      SetVector(r.al(), {r.dx(), r.ds});
      break;
    case 0x2F:
      r.es = dta_.seg;
      r.set_bx(dta_.off);
      break;
    case 0x30:
      r.set_al(cfg_.versionMajor);
      r.set_ah(cfg_.versionMinor);
      r.set_bx(0xFF00);
      r.set_cx(0);
      break;
    case 0x31:
      if (refuseKeep_) {
        r.set_ax(refuseKeep_);
        r.set_carry(true);
        break;
      }
      out = Keep(r.al(), r.dx());
      break;
    case 0x34:
      r.es = cfg_.dosSegment;
      r.set_bx(cfg_.inDosOffset);
      break;
    case 0x35: {
      FarPtr v = Vector(r.al());
      r.es = v.seg;
      r.set_bx(v.off);
      break;
    }
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x42: case 0x60:
      rec.known = FileCall(r);
      break;
    case 0x48: case 0x49: case 0x4A: case 0x58:
      rec.known = MemoryCall(r);
      break;
    case 0x4C:
      out = Exit(r.al());
      break;
    case 0x4D:
      r.set_ax(lastExit_);
      break;
    case 0x4E: case 0x4F:
      rec.known = FindCall(r, r.ah() == 0x4E);
      break;
    case 0x50:
      psp_ = r.bx();
      break;
    case 0x51: case 0x62:
      r.set_bx(psp_);
      break;
    case 0x52:
      r.es = cfg_.dosSegment;
      r.set_bx(kLolOffset);
      break;
    default:
      rec.known = false;
  }
  if (!rec.known) {
    log_.push_back("INT 21h AX=" + Hex4(rec.ax) + " not modelled");
    r.set_ax(1);
    r.set_carry(true);
  }
  rec.axOut = r.ax();
  rec.carry = r.carry();
  calls_.push_back(rec);
  return out;
}

// ---------------------------------------------------------------------------
// INT 2Fh: the CD-ROM extensions

bool DosModel::Int2F(Regs& r) {
  MultiplexRecord rec{r.ax(), r.bx(), r.cx(), r.es, 0, 0, 0, false};
  if (cfg_.cdromExtensions) {
    std::vector<uint8_t> cds = cfg_.cdromDrives;
    std::sort(cds.begin(), cds.end());
    cds.erase(std::unique(cds.begin(), cds.end()), cds.end());
    switch (r.ax()) {
      case 0x1500:
        r.set_bx(uint16_t(cds.size()));
        if (!cds.empty()) r.set_cx(cds.front());
        rec.answered = true;
        break;
      case 0x150B:
        r.set_ax(std::count(cds.begin(), cds.end(), r.cx()) ? 0x5AD8 : 0);
        r.set_bx(kCdromSignature);
        rec.answered = true;
        break;
      case 0x150D:
        for (size_t i = 0; i < cds.size(); ++i) Poke8(Linear(r.es, uint16_t(r.bx() + i)), cds[i]);
        rec.answered = true;
        break;
      default:
        break;
    }
  }
  rec.axOut = r.ax();
  rec.bxOut = r.bx();
  rec.cxOut = r.cx();
  multiplex_.push_back(rec);
  return rec.answered;
}

bool DosModel::MemoryCall(Regs& r) {
  auto fail = [&](uint16_t err) { r.set_ax(err); r.set_carry(true); };
  switch (r.ah()) {
    case 0x48: {
      uint16_t largest = 0;
      uint16_t seg = AllocateWith(r.bx(), psp_, strategy_, &largest);
      if (!seg) {
        fail(8);
        r.set_bx(largest);
      } else {
        r.set_ax(seg);
        r.set_carry(false);
      }
      return true;
    }
    case 0x49: {
      // A planted failure comes before the validity check and leaves the block owned.
      auto f = failFree_.find(r.es);
      if (f != failFree_.end()) return fail(f->second), true;
      if (!ValidBlock(r.es)) return fail(9), true;
      Poke16(Linear(uint16_t(r.es - 1), 1), kOwnerFree);
      r.set_carry(false);
      return true;
    }
    case 0x4A: {
      if (!ValidBlock(r.es)) return fail(9), true;
      uint16_t most = 0;
      if (!Resize(uint16_t(r.es - 1), r.bx(), &most)) {
        fail(8);
        r.set_bx(most);
        return true;
      }
      r.set_carry(false);
      return true;
    }
    case 0x58:
      switch (r.al()) {
        case 0x00: r.set_ax(strategy_); break;
        case 0x01: strategy_ = r.bx(); break;
        case 0x02:
          if (cfg_.versionMajor < 5) return fail(1), true;  // UMB link: DOS 5 on
          r.set_al(umbLinked_ ? 1 : 0);
          break;
        case 0x03:
          if (cfg_.versionMajor < 5) return fail(1), true;
          if (r.bx() > 1 || !SetUmbLink(r.bx() == 1)) return fail(1), true;
          break;
        default: return fail(1), true;
      }
      // The subfunctions that succeed break out to here; the failing ones have already returned
      // with carry set.
      r.set_carry(false);
      return true;
  }
  return false;
}

void DosModel::ClearObservations() {
  calls_.clear();
  multiplex_.clear();
  stdout_.clear();
  stderr_.clear();
  log_.clear();
}

std::vector<uint8_t> DosModel::Functions() const {
  std::vector<uint8_t> f;
  for (const CallRecord& c : calls_) f.push_back(uint8_t(c.ax >> 8));
  return f;
}

}  // namespace dosmodel
