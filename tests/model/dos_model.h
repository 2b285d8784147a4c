// A small model of DOS working on a flat real-mode memory image.
//
// The image is a caller-provided buffer of kMemSize bytes (1 MiB plus the
// HMA); seg:off maps to seg*16+off with A20 enabled. Everything a program can
// see lives in that buffer: the interrupt vector table, the BIOS data area,
// a DOS data segment (InDOS, critical-error flag, list of lists, stubs), the
// MCB chain and PSPs. State a program cannot address directly (open files,
// DTA address, current PSP, the file system) lives in the model object.
//
// Used by the unicorn bench (tests/bench) and, through an adapter, by the
// host tests of ZOT's core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dosmodel {

constexpr uint32_t kMemSize = 0x110000;

constexpr uint32_t Linear(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

// Register file as DOS sees it. Carry is bit 0 of flags.
struct Regs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0, fs = 0, gs = 0, ip = 0, flags = 0x0002;

  uint16_t ax() const { return uint16_t(eax); }
  uint16_t bx() const { return uint16_t(ebx); }
  uint16_t cx() const { return uint16_t(ecx); }
  uint16_t dx() const { return uint16_t(edx); }
  uint16_t si() const { return uint16_t(esi); }
  uint16_t di() const { return uint16_t(edi); }
  uint16_t sp() const { return uint16_t(esp); }
  uint8_t al() const { return uint8_t(eax); }
  uint8_t ah() const { return uint8_t(eax >> 8); }
  uint8_t bl() const { return uint8_t(ebx); }
  uint8_t dl() const { return uint8_t(edx); }
  bool carry() const { return flags & 1; }

  // Writers touch only the named part, like the CPU does.
  void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
  void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
  void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
  void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
  void set_al(uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
  void set_ah(uint8_t v) { eax = (eax & 0xFFFF00FFu) | (uint32_t(v) << 8); }
  void set_carry(bool c) { flags = uint16_t(c ? (flags | 1) : (flags & ~1)); }
};

// What a call to DOS did to the running program.
struct Outcome {
  enum class Kind { Return, Exit, Keep };
  Kind kind = Kind::Return;
  uint8_t code = 0;         // exit code (Exit, Keep)
  uint16_t paragraphs = 0;  // size kept (Keep)
};

struct FarPtr {
  uint16_t off = 0, seg = 0;
  uint32_t linear() const { return Linear(seg, off); }
  bool operator==(const FarPtr& o) const { return off == o.off && seg == o.seg; }
};

// An upper-memory region: MCB at `segment`, `paragraphs` long in all.
struct UmbRegion {
  uint16_t segment;
  uint16_t paragraphs;
};

struct Config {
  uint8_t versionMajor = 5, versionMinor = 0;
  uint16_t dosSegment = 0x0100;     // DOS data segment (stubs, LoL, InDOS)
  uint16_t dosParagraphs = 0x0200;  // its size: 8 KiB
  uint16_t inDosOffset = 0x0321;
  uint16_t firstMcb = 0x0300;
  uint16_t topOfMemory = 0xA000;    // end of conventional memory
  std::vector<UmbRegion> umbs;      // chained after conventional memory
  bool umbLinked = false;
  bool shell = true;                // a parent process block at firstMcb
  uint8_t currentDrive = 2;         // 0 = A:
  // The CD-ROM extensions on INT 2Fh (DosModel::Int2F). Without them INT 2Fh
  // is a bare IRET like every other vector of the DOS segment.
  bool cdromExtensions = false;
  std::vector<uint8_t> cdromDrives;  // 0 = A:; any order, 150Dh lists them ascending
  // What else the INT 2Fh chain does with the CD-ROM calls (AH=15h), as
  // real systems have it:
  bool otherAnswers1500 = false;  // another program answers 1500h first: AX=FFFFh, BX as it came
  bool drops150B = false;         // 150Bh never answered (registers as they came)
  uint8_t firstLetterPast = 0;    // 1500h's CX that many letters past the first CD
  bool leavesDirection = false;   // AH=15h calls come back with DF set
};

struct LoadOptions {
  std::string programPath = "C:\\PROG.COM";
  std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
};

struct Mcb {
  uint16_t seg = 0;   // segment of the MCB itself; data at seg+1
  char sig = 0;       // 'M' or 'Z'
  uint16_t owner = 0; // PSP of the owner, 0 = free, 8 = DOS
  uint16_t size = 0;  // paragraphs of data
  std::string name;   // bytes 8..15 up to the first NUL
  uint16_t data() const { return uint16_t(seg + 1); }
  uint16_t next() const { return uint16_t(seg + size + 1); }
};

// A block for DosModel::PlaceBlocks.
struct BlockSpec {
  uint16_t owner;
  uint16_t paragraphs;
  std::string name = "";
};

// One INT 21h call as the model saw it.
struct CallRecord {
  uint16_t ax, bx, cx, dx, ds, es;  // on entry
  uint16_t psp;                     // current PSP on entry
  uint16_t axOut;
  bool carry;                       // carry on return
  bool known;                       // false: function not modelled
};

// One INT 2Fh call as the model saw it.
struct MultiplexRecord {
  uint16_t ax, bx, cx, es;  // on entry
  uint16_t axOut, bxOut, cxOut;
  bool answered;            // false: registers left as they came, as a bare IRET
};

constexpr uint16_t kCdromSignature = 0xADAD;  // 150Bh's BX when the extensions are there

constexpr uint16_t kOwnerFree = 0;
constexpr uint16_t kOwnerDos = 8;

// DTA layout offsets used by find first/next.
constexpr uint16_t kDtaAttr = 0x15, kDtaTime = 0x16, kDtaDate = 0x18, kDtaSize = 0x1A,
                   kDtaName = 0x1E;

// Layout inside the DOS data segment.
constexpr uint16_t kLolOffset = 0x0040;      // ES:BX of function 52h; first MCB at -2
constexpr uint16_t kDosStubBase = 0x0100;    // IRET stub for vector N (N >= 20h) at base+N
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kBiosStubBase = 0xFF00;   // IRET stub for vector N (N < 20h) at base+N
constexpr uint16_t kBiosTimerOffset = 0xFEA5;  // INT 08h: int 1Ch; iret

class DosModel {
 public:
  // `mem` must hold kMemSize bytes and outlive the model. Boot() is called.
  explicit DosModel(uint8_t* mem, Config cfg = {});
  ~DosModel();
  DosModel(const DosModel&) = delete;
  DosModel& operator=(const DosModel&) = delete;

  // Writes the IVT, BIOS data area, DOS segment and a fresh MCB chain; closes
  // files, clears the log and captured output. The file system is kept.
  void Boot();

  // One INT 21h request. Registers are updated in place as DOS would.
  Outcome Int21(Regs& r);
  // One INT 2Fh request: the CD-ROM extensions, when configured, answer
  // 1500h (BX the number of CD-ROM drives, CX the first; CX left alone when
  // there are none), 150Bh (CX a drive: AX nonzero for a CD-ROM drive, else
  // 0; BX ADADh either way) and 150Dh (a byte a drive at ES:BX). Anything
  // else, or without the extensions, leaves the registers as they came.
  // The chain's other handlers (Config::otherAnswers1500, ...) come first.
  // True when it answered. DF of r.flags is the one the chain returns.
  bool Int2F(Regs& r);
  // Termination paths that do not come through INT 21h (INT 20h, INT 27h,
  // a host test ending a process). They are not logged as calls.
  Outcome Exit(uint8_t code);
  Outcome Keep(uint8_t code, uint16_t paragraphs);

  // Loads a .COM the way DOS does: environment block, the largest free block
  // for the program, PSP, image at PSP:0100h. Becomes the current process.
  // Returns the registers the program starts with. Throws std::runtime_error
  // when memory is short.
  Regs LoadCom(const std::vector<uint8_t>& image, const std::string& commandTail,
               const LoadOptions& opt = {});

  const Config& config() const { return cfg_; }
  uint8_t* mem() { return mem_; }

  // --- memory access (linear addresses) --------------------------------
  uint8_t Peek8(uint32_t lin) const { return mem_[lin]; }
  uint16_t Peek16(uint32_t lin) const { return uint16_t(mem_[lin] | (mem_[lin + 1] << 8)); }
  uint32_t Peek32(uint32_t lin) const { return Peek16(lin) | (uint32_t(Peek16(lin + 2)) << 16); }
  std::string PeekAsciz(uint32_t lin, size_t max = 256) const;
  // INT 21h 60h's answer for `path`: the drive (the current one unless
  // given), upper case, '/' as '\', '.' and '..' resolved from the root (the
  // model has no current directory); 0, or DOS's error code.
  uint16_t Canonical(const std::string& path, std::string* canon) const;
  void Poke8(uint32_t lin, uint8_t v);
  void Poke16(uint32_t lin, uint16_t v);
  void Poke32(uint32_t lin, uint32_t v);
  void PokeBytes(uint32_t lin, const std::vector<uint8_t>& bytes);
  void PokeString(uint32_t lin, const std::string& s);  // no terminator added

  // Lowest and highest+1 linear address written by the model since the last
  // call (the bench drops translated code there).
  std::pair<uint32_t, uint32_t> TakeDirtyRange();

  // --- interrupt vectors ------------------------------------------------
  FarPtr Vector(uint8_t n) const;
  void SetVector(uint8_t n, FarPtr p);
  // Where vector n pointed after Boot(): an IRET stub in the DOS segment
  // (n >= 20h) or the BIOS segment (n < 20h); INT 08h is int 1Ch; iret.
  FarPtr DefaultVector(uint8_t n) const;
  FarPtr DosEntry() const { return DefaultVector(0x21); }

  // --- DOS data segment -------------------------------------------------
  uint16_t DosSegment() const { return cfg_.dosSegment; }
  FarPtr InDosAddress() const { return {cfg_.inDosOffset, cfg_.dosSegment}; }
  void SetInDos(uint8_t v) { Poke8(InDosAddress().linear(), v); }
  // The critical-error flag: InDOS-1 from DOS 3.10 on; before that the
  // offset named by the last candidate planted, if any (else off = seg = 0).
  FarPtr CritErrAddress() const;
  void SetCritErr(uint8_t v);
  void PlantDos(uint16_t off, const std::vector<uint8_t>& bytes);
  // Plants "cmp byte [flagOffset],0 / jnz $+2 / int 28h" at `off` (80 3E lo hi
  // 00 75 00 CD 28): the CD sits 7 bytes after the 80. For DOS < 3.10 this
  // also becomes the flag CritErrAddress() reports.
  void PlantCritErrCandidate(uint16_t off, uint16_t flagOffset);

  // --- version, PSP, DTA ------------------------------------------------
  void SetVersion(uint8_t major, uint8_t minor);
  uint16_t CurrentPsp() const { return psp_; }
  void SetCurrentPsp(uint16_t psp) { psp_ = psp; }
  uint16_t ShellPsp() const { return shellPsp_; }
  FarPtr Dta() const { return dta_; }
  uint16_t LastExitCode() const { return lastExit_; }  // AH type, AL code

  // --- MCB chain --------------------------------------------------------
  uint16_t FirstMcb() const { return cfg_.firstMcb; }
  // The chain as a program walking it sees it: from the first MCB, following
  // next() until a 'Z' (or a block that is not 'M'/'Z', which ends the walk).
  std::vector<Mcb> Chain() const;
  // Every block including upper memory, whatever the link state.
  std::vector<Mcb> FullChain() const;
  Mcb ReadMcb(uint16_t seg) const;
  void WriteMcb(uint16_t seg, char sig, uint16_t owner, uint16_t size,
                const std::string& name = "");
  // Replaces the conventional arena: blocks laid from the first MCB in order,
  // the rest of conventional memory one free block; upper memory rebuilt
  // free. Returns the data segment of each block.
  std::vector<uint16_t> PlaceBlocks(const std::vector<BlockSpec>& blocks);
  // Host-side allocation with DOS's rules (first fit, split); 0 when short.
  uint16_t Allocate(uint16_t paragraphs, uint16_t owner);
  // Makes function 49h fail for this data segment with the given error.
  void FailFreeOf(uint16_t seg, uint16_t error = 9) { failFree_[seg] = error; }
  void ClearFreeFailures() { failFree_.clear(); }
  // Makes function 31h return with carry and this error instead of keeping
  // the process (0: keep as usual). Real DOS never returns from 31h; a
  // resident program must still survive a refusal cleanly.
  void RefuseKeep(uint16_t error = 8) { refuseKeep_ = error; }
  bool UmbLinked() const { return umbLinked_; }
  bool SetUmbLink(bool linked);  // false when there is no upper memory
  uint16_t AllocStrategy() const { return strategy_; }

  // --- file system ------------------------------------------------------
  // Paths like "C:\\MISSION\\A.TXT"; parents are created as directories.
  // Names must be 8.3; they are stored upper-case.
  void AddFile(const std::string& path, const std::vector<uint8_t>& bytes, uint8_t attr = 0x20);
  void AddFile(const std::string& path, const std::string& text, uint8_t attr = 0x20);
  void AddDir(const std::string& path, uint8_t attr = 0x10);
  void SetVolumeLabel(char drive, const std::string& label);
  void AddDrive(char drive);
  // File bytes, or nullptr when the path names no file.
  const std::vector<uint8_t>* FileBytes(const std::string& path) const;
  size_t OpenHandles() const { return handles_.size(); }

  // --- observation ------------------------------------------------------
  const std::vector<CallRecord>& Calls() const { return calls_; }
  const std::vector<MultiplexRecord>& MultiplexCalls() const { return multiplex_; }
  std::vector<uint8_t> Functions() const;  // AH of each call, in order
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }
  const std::vector<std::string>& Log() const { return log_; }  // unknown calls etc.
  void ClearObservations();

  // A file system entry.
  struct Node {
    std::string name11;  // FCB form: 8 + 3, blank padded
    uint8_t attr = 0;
    std::vector<uint8_t> data;
    uint16_t time = 0x6000;  // 12:00:00
    uint16_t date = 0x1CC1;  // 1994-06-01
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    uint16_t id = 0xFFFF;    // directory id for find next, once assigned
    bool isDir() const { return attr & 0x10; }
    bool isLabel() const { return attr & 0x08; }
  };

 private:
  // memory chain helpers
  std::vector<Mcb> Walk(bool throughUmb) const;
  void BuildUpperMemory();
  uint16_t LinkMcb() const;            // MCB bridging conventional and upper memory
  void Coalesce(uint16_t mcbSeg);
  void CoalesceAll();
  void Split(uint16_t mcbSeg, uint16_t paragraphs);
  bool Resize(uint16_t mcbSeg, uint16_t paragraphs, uint16_t* most);
  bool ValidBlock(uint16_t dataSeg) const;
  uint16_t LargestFree(bool high, bool low) const;
  uint16_t AllocateWith(uint16_t paragraphs, uint16_t owner, uint16_t strategy, uint16_t* largest);
  void FreeProcess(uint16_t psp);
  void Terminate(uint8_t code, uint8_t type);

  // function groups
  bool MemoryCall(Regs& r);
  bool FileCall(Regs& r);
  bool FindCall(Regs& r, bool first);

  // file system helpers (dos_fs.cpp)
  Node* Root(char drive, bool create);
  Node* Resolve(const std::string& dosPath, std::string* leaf, uint16_t* error);
  Node* DirById(uint16_t id) const;
  uint16_t DirId(Node* dir);
  bool FindNext(uint32_t dta);

  uint8_t* mem_;
  Config cfg_;
  uint16_t psp_ = 0, shellPsp_ = 0;
  FarPtr dta_;
  uint16_t lastExit_ = 0;
  bool umbLinked_ = false;
  uint16_t strategy_ = 0;
  uint16_t critErrOff_ = 0;  // pre-3.10 flag offset, from a planted candidate
  std::map<uint16_t, uint16_t> failFree_;
  uint16_t refuseKeep_ = 0;
  uint32_t dirtyLo_ = UINT32_MAX, dirtyHi_ = 0;

  std::map<char, std::unique_ptr<Node>> drives_;
  std::vector<Node*> dirIds_;
  struct Handle { Node* node; uint32_t pos; uint8_t mode; uint16_t psp; };
  std::map<uint16_t, Handle> handles_;

  std::vector<CallRecord> calls_;
  std::vector<MultiplexRecord> multiplex_;
  std::string stdout_, stderr_;
  std::vector<std::string> log_;
};

}  // namespace dosmodel
