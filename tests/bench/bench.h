// Machine-level bench: a .COM runs in 16-bit real mode under unicorn on the
// same memory image as the DOS model.
//
// Interrupts vector through the IVT in memory exactly as on a PC (the bench
// pushes FLAGS, CS, IP, clears IF and TF and loads CS:IP from the vector).
// INT 21h's original vector points at an IRET stub in the model's DOS
// segment: when execution reaches it the bench records the registers, lets
// the model serve the request, puts the carry into the stacked FLAGS and the
// stub's IRET returns to whoever called. INT 2Fh's stub does the same with
// the model's multiplex answers (the CD-ROM extensions, when configured).
// INT 20h and INT 27h stubs end or keep the process the same way. Execution
// inside the vector table (an interrupt through a vector of 0000:0000)
// stops the run with a fault.
//
// Instruction counting: a REP string instruction counts once per iteration
// (unicorn calls the code hook once per iteration plus once more when the
// count reaches zero; that last call is not counted). A REP with CX = 0
// counts as one instruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos_model.h"
#include "pit.h"

struct uc_struct;

namespace bench {

using dosmodel::Regs;

// Full register set at a point of execution.
struct Cpu {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eip, eflags;
  uint16_t cs, ds, es, ss, fs, gs;
  uint16_t ax() const { return uint16_t(eax); }
  uint16_t sp() const { return uint16_t(esp); }
};

// One arrival at the INT 21h stub (or the INT 2Fh stub).
struct DosArrival {
  Cpu in;                 // as it reached the stub
  uint16_t frameIp, frameCs, frameFlags;  // the three words at SS:SP
  Regs out;               // as the model returned it (before the IRET)
  uint64_t instr;         // instructions executed before the stub ran
  uint8_t function() const { return uint8_t(in.eax >> 8); }
};

// An interrupt taken: software (INT n, exceptions) or injected hardware.
struct IntEvent {
  uint8_t vector;
  bool hardware;
  uint16_t retCs, retIp;  // return address pushed
  uint16_t ax;
  uint64_t instr;         // instructions executed when it was taken
};

struct PortAccess {
  uint16_t port;
  uint32_t value;
  uint8_t size;  // bytes
  bool out;
  uint64_t instr;
};

enum class Stop {
  Exited,    // INT 21h/4Ch or INT 20h
  Kept,      // INT 21h/31h or INT 27h
  Returned,  // reached the stop address (end of a snippet)
  Halted,    // HLT with nothing to wake it
  Limit,     // instruction limit
  Fault,     // unicorn error (bad opcode, unmapped access), or code run in the vector table
};
const char* StopName(Stop s);

struct RunResult {
  Stop stop = Stop::Fault;
  uint8_t code = 0;         // exit code
  uint16_t paragraphs = 0;  // kept size
  uint64_t instructions = 0;  // executed in this run
  std::string error;
};

enum class Persona { Native, I8086, I286 };

struct Config {
  dosmodel::Config dos;
  uint32_t instrPerPitClock = 1;
  uint32_t pitClocksPerInstr = 1;  // a faster timer: a tone's wait in fewer instructions
  uint64_t tickEvery = 0;  // instructions per BIOS tick; 0 stalls the tick
  bool tickViaIrq = true;  // IRQ0 through INT 08h (honours IF); else bump 0040:006C
};

class Bench {
 public:
  explicit Bench(Config cfg = {});
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  dosmodel::DosModel& dos() { return *dos_; }
  uint8_t* mem() { return mem_; }
  Pit& pit() { return pit_; }

  // Loads through DosModel::LoadCom and puts the CPU at the entry.
  Regs LoadCom(const std::vector<uint8_t>& image, const std::string& tail = "",
               const dosmodel::LoadOptions& opt = {});
  static std::vector<uint8_t> ReadFile(const std::string& path);  // throws

  void SetRegs(const Regs& r);
  Regs GetRegs() const;
  Cpu GetCpu() const;

  // Runs from the current CS:IP until a stop. Memory written from the host
  // between runs is picked up (translated code is dropped first).
  RunResult Run(uint64_t maxInstructions = 20'000'000);

  // A client run after a program went resident: `code` is loaded as a new
  // .COM above what is resident (the rest of the image stays), run from
  // PSP:0100h until IP reaches the end of `code` (or it exits), and then the
  // client's memory is given back.
  struct Snippet {
    std::vector<uint8_t> code;
    std::vector<uint8_t> data;          // placed at PSP:dataOffset
    uint16_t dataOffset = 0x0800;
    std::function<void(Regs&)> seed;    // adjust the start registers
    std::string tail;
  };
  struct ClientRun {
    RunResult result;
    Regs final;                        // registers when the snippet ended
    std::vector<DosArrival> arrivals;  // at the DOS stub during the run
    std::vector<DosArrival> multiplex; // at the INT 2Fh stub during the run
    std::vector<IntEvent> interrupts;
    uint16_t psp = 0;
    uint64_t firstInstr = 0;           // instruction count at the start
  };
  ClientRun RunSnippet(const Snippet& s, uint64_t maxInstructions = 2'000'000);

  // --- observation ------------------------------------------------------
  const std::vector<DosArrival>& arrivals() const { return arrivals_; }
  std::vector<uint8_t> DosFunctions() const;  // AH of each arrival
  // Arrivals at the INT 2Fh stub; the model's own record of them is
  // dos().MultiplexCalls().
  const std::vector<DosArrival>& multiplexArrivals() const { return multiplex_; }
  const std::vector<IntEvent>& interrupts() const { return ints_; }
  const std::vector<PortAccess>& ports() const { return ports_; }
  // Counters run from construction (the count is also the bench's clock);
  // compare differences.
  uint64_t instructions() const { return count_; }
  uint64_t instructionsWithCs(uint16_t cs) const { return byCs_[cs]; }
  // In the DOS data segment or the BIOS segment F000h, and everywhere else.
  uint64_t systemInstructions() const { return system_; }
  uint64_t programInstructions() const { return count_ - system_; }
  // Code hook calls that reached the counter, counted or not (shows how
  // unicorn reports REP iterations).
  uint64_t codeHookCalls() const { return hookCalls_; }
  void ClearObservations();  // logs only, not the counters

  // --- time and hardware interrupts --------------------------------------
  void SetTickEvery(uint64_t k, bool viaIrq = true);  // 0 stalls
  uint32_t Ticks() const { return dos_->Peek32(dosmodel::Linear(0x40, 0x6C)); }
  // Raise a hardware interrupt once the instruction count reaches `count`,
  // or when execution reaches seg:off; taken when IF allows.
  void InjectAtCount(uint64_t count, uint8_t vector);
  void InjectAtAddress(uint16_t seg, uint16_t off, uint8_t vector);

  // --- CPU ---------------------------------------------------------------
  // Makes 16-bit PUSHF report FLAGS bits 12-15 as an 8086 (all set) or a 286
  // in real mode (all clear) would, until the instruction count reaches
  // `untilInstr`. The emulated CPU itself is a 386+.
  void SetPersona(Persona p, uint64_t untilInstr = UINT64_MAX);

  // Called by the hooks.
  void OnCode(uint64_t addr, uint32_t size);
  void OnInterrupt(uint32_t intno);
  uint32_t OnIn(uint32_t port, int size);
  void OnOut(uint32_t port, int size, uint32_t value);

 private:
  void Check(int err, const char* what) const;
  void Push16(uint16_t v);
  void Vector(uint8_t n, uint16_t retIp, bool hardware);
  DosArrival Arrival() const;
  void HandleDos();
  void HandleMultiplex();
  void RequestStop(Stop s, uint8_t code = 0, uint16_t paragraphs = 0);
  void FlushCode(uint32_t lo, uint32_t hi);
  void SetDosRegs(const Regs& r);
  int PendingIrq() const;
  void ApplyPushfPatch();

  Config cfg_;
  uint8_t* mem_ = nullptr;
  std::unique_ptr<dosmodel::DosModel> dos_;
  uc_struct* uc_ = nullptr;
  Pit pit_;

  // stub addresses (linear)
  uint32_t dosEntry_, int20_, int27_, int2f_, biosTimer_;
  uint32_t sysLo_, sysHi_;

  // run state
  bool stopping_ = false;
  RunResult result_;
  uint64_t limit_ = 0;
  uint32_t stopAt_ = UINT32_MAX;
  int divert_ = -1;  // hardware vector to take at the next restart
  uint64_t stopPc_ = UINT64_MAX;  // linear address a hook stopped at
  uint64_t lastHookAddr_ = 0;
  int lastVector_ = -1;  // the latest interrupt taken, for a fault in the vector table
  uint64_t flushes_ = 0;  // translation-cache drops, for the periodic full flush
  bool fullFlushDue_ = false;

  // counting
  uint64_t count_ = 0, system_ = 0, hookCalls_ = 0;
  std::vector<uint64_t> byCs_;
  uint64_t lastAddr_ = UINT64_MAX;
  uint32_t lastSize_ = 0;
  uint16_t curCs_ = 0;
  bool shadow_ = false;  // after STI, MOV SS, POP SS: no interrupt at the next boundary
  uint8_t imr_ = 0;      // PIC mask (port 21h); bit 0 holds IRQ0 back

  // time and interrupts
  uint64_t tickEvery_ = 0, nextTick_ = 0;
  bool tickViaIrq_ = true;
  bool irq0_ = false;
  struct Injection { uint64_t count; uint32_t addr; uint8_t vector; };
  std::vector<Injection> injections_;
  std::vector<uint8_t> pendingHw_;

  // CPU persona
  Persona persona_ = Persona::Native;
  uint64_t personaUntil_ = 0;
  bool pushfPatch_ = false;

  std::vector<DosArrival> arrivals_;
  std::vector<DosArrival> multiplex_;
  std::vector<IntEvent> ints_;
  std::vector<PortAccess> ports_;
  std::vector<size_t> hooks_;
};

}  // namespace bench
