#include "bench.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

using dosmodel::Linear;

namespace {

// Beyond the memory image: uc_emu_start never stops on its own `until`.
constexpr uint64_t kNoUntil = dosmodel::kMemSize + 0x10000;
constexpr uint32_t kIF = 0x200, kTF = 0x100;

uc_engine* U(uc_struct* p) { return reinterpret_cast<uc_engine*>(p); }

uint16_t R16(uc_struct* uc, int reg) {
  uint16_t v = 0;
  uc_reg_read(U(uc), reg, &v);
  return v;
}
uint32_t R32(uc_struct* uc, int reg) {
  uint32_t v = 0;
  uc_reg_read(U(uc), reg, &v);
  return v;
}
void W16(uc_struct* uc, int reg, uint16_t v) { uc_reg_write(U(uc), reg, &v); }
void W32(uc_struct* uc, int reg, uint32_t v) { uc_reg_write(U(uc), reg, &v); }

// INS and OUTS, MOVS and CMPS, then STOS, LODS and SCAS. A8h and A9h between them are TEST and
// must stay out.
bool IsStringOp(uint8_t op) { return (op >= 0x6C && op <= 0x6F) || (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF); }

// Unicorn calls plain functions; u is the `this` handed to uc_hook_add, so a Bench must stay at
// one address while its engine lives.
void CodeCb(uc_engine*, uint64_t addr, uint32_t size, void* u) { static_cast<Bench*>(u)->OnCode(addr, size); }
void IntrCb(uc_engine*, uint32_t intno, void* u) { static_cast<Bench*>(u)->OnInterrupt(intno); }
uint32_t InCb(uc_engine*, uint32_t port, int size, void* u) { return static_cast<Bench*>(u)->OnIn(port, size); }
void OutCb(uc_engine*, uint32_t port, int size, uint32_t value, void* u) {
  static_cast<Bench*>(u)->OnOut(port, size, value);
}

}  // namespace

const char* StopName(Stop s) {
  switch (s) {
    case Stop::Exited: return "exited";
    case Stop::Kept: return "kept";
    case Stop::Returned: return "returned";
    case Stop::Halted: return "halted";
    case Stop::Limit: return "instruction limit";
    case Stop::Fault: return "fault";
  }
  return "?";
}

Bench::Bench(Config cfg) : cfg_(std::move(cfg)), pit_(cfg_.instrPerPitClock, cfg_.pitClocksPerInstr), byCs_(0x10000, 0) {
  mem_ = static_cast<uint8_t*>(std::aligned_alloc(4096, dosmodel::kMemSize));
  if (!mem_) throw std::bad_alloc();
  dos_ = std::make_unique<dosmodel::DosModel>(mem_, cfg_.dos);

  uc_engine* uc = nullptr;
  Check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), "uc_open");
  uc_ = reinterpret_cast<uc_struct*>(uc);
  Check(uc_mem_map_ptr(uc, 0, dosmodel::kMemSize, UC_PROT_ALL, mem_), "uc_mem_map_ptr");

  uc_hook h;
  Check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(CodeCb), this, 1, 0), "code hook");
  hooks_.push_back(h);
  Check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(IntrCb), this, 1, 0), "intr hook");
  hooks_.push_back(h);
  Check(uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(InCb), this, 1, 0, UC_X86_INS_IN), "in hook");
  hooks_.push_back(h);
  Check(uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(OutCb), this, 1, 0, UC_X86_INS_OUT), "out hook");
  hooks_.push_back(h);

  dosEntry_ = dos_->DefaultVector(0x21).linear();
  int20_ = dos_->DefaultVector(0x20).linear();
  int27_ = dos_->DefaultVector(0x27).linear();
  int2f_ = dos_->DefaultVector(0x2F).linear();
  biosTimer_ = dos_->DefaultVector(0x08).linear();
  sysLo_ = Linear(dos_->DosSegment(), 0);
  sysHi_ = sysLo_ + uint32_t(cfg_.dos.dosParagraphs) * 16;
  SetTickEvery(cfg_.tickEvery, cfg_.tickViaIrq);
}

Bench::~Bench() {
  // The engine has mem_ mapped, so it must be closed before the buffer is freed.
  if (uc_) uc_close(U(uc_));
  std::free(mem_);
}

void Bench::Check(int err, const char* what) const {
  if (err != UC_ERR_OK)
    throw std::runtime_error(std::string(what) + ": " + uc_strerror(static_cast<uc_err>(err)));
}

std::vector<uint8_t> Bench::ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// ---------------------------------------------------------------------------
// registers

// The registers DOS may answer in: the general ones, DS and ES.
void Bench::SetDosRegs(const Regs& r) {
  // CS:IP, SS:SP and FLAGS are left out: during a DOS call they belong to the interrupt handler,
  // and the caller's own are in the frame on the stack.
  W32(uc_, UC_X86_REG_EAX, r.eax);
  W32(uc_, UC_X86_REG_EBX, r.ebx);
  W32(uc_, UC_X86_REG_ECX, r.ecx);
  W32(uc_, UC_X86_REG_EDX, r.edx);
  W32(uc_, UC_X86_REG_ESI, r.esi);
  W32(uc_, UC_X86_REG_EDI, r.edi);
  W32(uc_, UC_X86_REG_EBP, r.ebp);
  W16(uc_, UC_X86_REG_DS, r.ds);
  W16(uc_, UC_X86_REG_ES, r.es);
}

void Bench::SetRegs(const Regs& r) {
  SetDosRegs(r);
  W32(uc_, UC_X86_REG_ESP, r.esp);
  W16(uc_, UC_X86_REG_SS, r.ss);
  W16(uc_, UC_X86_REG_FS, r.fs);
  W16(uc_, UC_X86_REG_GS, r.gs);
  W16(uc_, UC_X86_REG_CS, r.cs);
  W16(uc_, UC_X86_REG_IP, r.ip);
  W32(uc_, UC_X86_REG_EFLAGS, r.flags);
}

Cpu Bench::GetCpu() const {
  Cpu c;
  c.eax = R32(uc_, UC_X86_REG_EAX);
  c.ebx = R32(uc_, UC_X86_REG_EBX);
  c.ecx = R32(uc_, UC_X86_REG_ECX);
  c.edx = R32(uc_, UC_X86_REG_EDX);
  c.esi = R32(uc_, UC_X86_REG_ESI);
  c.edi = R32(uc_, UC_X86_REG_EDI);
  c.ebp = R32(uc_, UC_X86_REG_EBP);
  c.esp = R32(uc_, UC_X86_REG_ESP);
  c.eip = R32(uc_, UC_X86_REG_EIP);
  c.eflags = R32(uc_, UC_X86_REG_EFLAGS);
  c.cs = R16(uc_, UC_X86_REG_CS);
  c.ds = R16(uc_, UC_X86_REG_DS);
  c.es = R16(uc_, UC_X86_REG_ES);
  c.ss = R16(uc_, UC_X86_REG_SS);
  c.fs = R16(uc_, UC_X86_REG_FS);
  c.gs = R16(uc_, UC_X86_REG_GS);
  return c;
}

Regs Bench::GetRegs() const {
  Cpu c = GetCpu();
  Regs r;
  r.eax = c.eax; r.ebx = c.ebx; r.ecx = c.ecx; r.edx = c.edx;
  r.esi = c.esi; r.edi = c.edi; r.ebp = c.ebp; r.esp = c.esp;
  r.cs = c.cs; r.ds = c.ds; r.es = c.es; r.ss = c.ss; r.fs = c.fs; r.gs = c.gs;
  r.ip = uint16_t(c.eip);
  r.flags = uint16_t(c.eflags);
  return r;
}

// ---------------------------------------------------------------------------
// loading and running

Regs Bench::LoadCom(const std::vector<uint8_t>& image, const std::string& tail,
                    const dosmodel::LoadOptions& opt) {
  Regs r = dos_->LoadCom(image, tail, opt);
  SetRegs(r);
  return r;
}

void Bench::FlushCode(uint32_t lo, uint32_t hi) {
  // Memory written from the host is invisible to code unicorn already
  // translated: drop those translations. Unicorn 2.0.1 crashes after some
  // ten thousand range removals; flushing its whole translation cache now
  // and then keeps it sound at little cost. That flush frees the block
  // being run, so from inside a hook it waits for the next instruction's
  // hook, which stops the run to have it done (see OnCode and Run).
  if (lo >= hi) return;
  uc_ctl_remove_cache(U(uc_), lo, hi);
  // An empty range has returned above and does not count towards the thousand.
  if (++flushes_ % 1000 == 0) fullFlushDue_ = true;
}

// Ends the run from inside the code hook. The hooked instruction has not run, so its address is
// kept for Run to rebuild IP. stopping_ tells this stop from those made for an interrupt or a
// flush, after which Run goes on.
void Bench::RequestStop(Stop s, uint8_t code, uint16_t paragraphs) {
  stopPc_ = lastHookAddr_;
  stopping_ = true;
  result_.stop = s;
  result_.code = code;
  result_.paragraphs = paragraphs;
  uc_emu_stop(U(uc_));
}

RunResult Bench::Run(uint64_t maxInstructions) {
  // The host may have written anywhere since the last run, so the whole image is flushed and the
  // model's record of its own writes is dropped as already covered.
  dos_->TakeDirtyRange();
  FlushCode(0, dosmodel::kMemSize);
  stopping_ = false;
  result_ = RunResult{};
  // The limit is relative to this run, while count_ goes on from run to run.
  limit_ = count_ + maxInstructions;
  lastAddr_ = UINT64_MAX;
  const uint64_t start = count_;

  for (;;) {
    // After any stop the emulator restarts from CS:IP, so the steps below must leave both right
    // before they continue the loop.
    const uint16_t cs = R16(uc_, UC_X86_REG_CS), ip = R16(uc_, UC_X86_REG_IP);
    uc_err e = uc_emu_start(U(uc_), Linear(cs, ip), kNoUntil, 0, 0);
    if (stopPc_ != UINT64_MAX) {
      // Stopped from the code hook, unicorn leaves the linear address in EIP
      // in 16-bit mode: put back the offset of the instruction not run.
      W16(uc_, UC_X86_REG_IP, uint16_t(stopPc_ - Linear(R16(uc_, UC_X86_REG_CS), 0)));
      stopPc_ = UINT64_MAX;
    }
    // This must come before Vector below: the FLAGS image is still on top of the stack, and an
    // interrupt frame would bury it.
    if (pushfPatch_) ApplyPushfPatch();
    if (e != UC_ERR_OK) {
      char where[32];
      std::snprintf(where, sizeof where, " at %04X:%04X", R16(uc_, UC_X86_REG_CS), R16(uc_, UC_X86_REG_IP));
      result_.stop = Stop::Fault;
      result_.error = std::string(uc_strerror(e)) + where;
      break;
    }
    // OnCode chose this interrupt but did not enter it. IP has been put back by now, so the
    // handler returns to the instruction that was held up.
    if (divert_ >= 0) {
      const int v = divert_;
      divert_ = -1;
      Vector(uint8_t(v), R16(uc_, UC_X86_REG_IP), true);
      continue;
    }
    if (stopping_) break;
    if (fullFlushDue_) {
      fullFlushDue_ = false;
      uc_ctl(U(uc_), UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
      continue;
    }

    // Unicorn ends a run by itself on HLT. With IF set, time jumps to the
    // next timer tick or injection, which wakes the CPU.
    const uint16_t hcs = R16(uc_, UC_X86_REG_CS), hip = R16(uc_, UC_X86_REG_IP);
    // After HLT, IP is one past the opcode F4h; any other byte there means the emulator ended for
    // a reason not handled here.
    if (mem_[Linear(hcs, uint16_t(hip - 1))] != 0xF4) {
      result_.stop = Stop::Fault;
      result_.error = "emulation ended unexpectedly";
      break;
    }
    if (!(R32(uc_, UC_X86_REG_EFLAGS) & kIF)) {
      result_.stop = Stop::Halted;
      break;
    }
    // Finds the earliest event that can end the HLT. UINT64_MAX means none, and the run ends as
    // Halted; an event at or past the limit ends it as Limit.
    uint64_t wake = UINT64_MAX;
    if (tickEvery_ && tickViaIrq_ && !(imr_ & 1)) wake = nextTick_;
    for (const Injection& j : injections_)
      if (j.addr == UINT32_MAX) wake = std::min(wake, j.count);
    if (irq0_ || !pendingHw_.empty()) wake = count_;
    if (wake == UINT64_MAX || wake >= limit_) {
      result_.stop = wake == UINT64_MAX ? Stop::Halted : Stop::Limit;
      break;
    }
    // Idle time counts as instructions: with count_ at 5000 and the next tick at 8000, count_
    // becomes 8000 and the result includes the 3000 skipped.
    count_ = std::max(count_, wake);
    int v = PendingIrq();
    if (v < 0 && tickEvery_ && tickViaIrq_ && count_ >= nextTick_) {
      nextTick_ += tickEvery_;
      v = 0x08;
    }
    if (v < 0) {
      for (auto it = injections_.begin(); it != injections_.end(); ++it)
        if (it->addr == UINT32_MAX && it->count <= count_) {
          v = it->vector;
          injections_.erase(it);
          break;
        }
    }
    if (v < 0) {
      result_.stop = Stop::Halted;
      break;
    }
    // The return address is the one after the HLT, so the handler's IRET lets the program go on.
    Vector(uint8_t(v), hip, true);
  }
  result_.instructions = count_ - start;
  return result_;
}

Bench::ClientRun Bench::RunSnippet(const Snippet& s, uint64_t maxInstructions) {
  ClientRun cr;
  const size_t a0 = arrivals_.size(), m0 = multiplex_.size(), i0 = ints_.size();
  std::vector<uint8_t> image = s.code;
  if (!s.data.empty()) {
    if (s.dataOffset < 0x100 + s.code.size()) throw std::invalid_argument("snippet data overlaps its code");
    const size_t at = s.dataOffset - 0x100u;
    image.resize(std::max(image.size(), at + s.data.size()), 0);
    std::copy(s.data.begin(), s.data.end(), image.begin() + at);
  }
  dosmodel::LoadOptions opt;
  opt.programPath = "C:\\CLIENT.COM";
  Regs r = dos_->LoadCom(image, s.tail, opt);
  if (s.seed) s.seed(r);
  SetRegs(r);
  cr.psp = uint16_t(dos_->CurrentPsp());
  stopAt_ = Linear(cr.psp, uint16_t(0x100 + s.code.size()));
  cr.firstInstr = count_;
  cr.result = Run(maxInstructions);
  stopAt_ = UINT32_MAX;
  cr.final = GetRegs();
  cr.arrivals.assign(arrivals_.begin() + long(a0), arrivals_.end());
  cr.multiplex.assign(multiplex_.begin() + long(m0), multiplex_.end());
  cr.interrupts.assign(ints_.begin() + long(i0), ints_.end());
  // A client that did not end itself gives its memory back here.
  if (dos_->CurrentPsp() == cr.psp) dos_->Exit(0);
  return cr;
}

// ---------------------------------------------------------------------------
// hooks

void Bench::Push16(uint16_t v) {
  const uint16_t ss = R16(uc_, UC_X86_REG_SS);
  // SP wraps within its segment: a push at SP 0 goes to FFFEh.
  const uint16_t sp = uint16_t(R16(uc_, UC_X86_REG_SP) - 2);
  const uint32_t at = Linear(ss, sp);
  mem_[at] = uint8_t(v);
  mem_[at + 1] = uint8_t(v >> 8);
  W16(uc_, UC_X86_REG_SP, sp);
}

// What the CPU does for an interrupt in real mode.
void Bench::Vector(uint8_t n, uint16_t retIp, bool hardware) {
  const uint16_t cs = R16(uc_, UC_X86_REG_CS);
  const uint32_t flags = R32(uc_, UC_X86_REG_EFLAGS);
  Push16(uint16_t(flags));
  Push16(cs);
  Push16(retIp);
  W32(uc_, UC_X86_REG_EFLAGS, flags & ~(kIF | kTF));
  const dosmodel::FarPtr v = dos_->Vector(n);
  W16(uc_, UC_X86_REG_CS, v.seg);
  W16(uc_, UC_X86_REG_IP, v.off);
  ints_.push_back({n, hardware, cs, retIp, R16(uc_, UC_X86_REG_AX), count_});
  lastVector_ = n;
  lastAddr_ = UINT64_MAX;
}

void Bench::OnInterrupt(uint32_t intno) {
  // IP is already past an INT n; for a fault it is the faulting instruction.
  Vector(uint8_t(intno), R16(uc_, UC_X86_REG_IP), false);
}

// Only looks; the caller removes what it takes. The timer goes before injected interrupts, and bit
// 0 of the mask holds back the timer alone.
int Bench::PendingIrq() const {
  if (irq0_ && !(imr_ & 1)) return 0x08;
  if (!pendingHw_.empty()) return pendingHw_.front();
  return -1;
}

void Bench::ApplyPushfPatch() {
  pushfPatch_ = false;
  const uint32_t at = Linear(R16(uc_, UC_X86_REG_SS), R16(uc_, UC_X86_REG_SP));
  uint16_t w = uint16_t(mem_[at] | mem_[at + 1] << 8);
  // The top four bits of a pushed FLAGS word are what programs test to tell processors apart. An
  // image of 7202h becomes F202h for I8086 and 0202h for another persona.
  w = persona_ == Persona::I8086 ? uint16_t(w | 0xF000) : uint16_t(w & 0x0FFF);
  mem_[at] = uint8_t(w);
  mem_[at + 1] = uint8_t(w >> 8);
}

DosArrival Bench::Arrival() const {
  DosArrival a;
  a.in = GetCpu();
  const uint32_t sp = Linear(a.in.ss, a.in.sp());
  auto word = [&](uint32_t at) { return uint16_t(mem_[at] | mem_[at + 1] << 8); };
  a.frameIp = word(sp);
  a.frameCs = word(Linear(a.in.ss, uint16_t(a.in.sp() + 2)));
  a.frameFlags = word(Linear(a.in.ss, uint16_t(a.in.sp() + 4)));
  a.instr = count_;
  return a;
}

void Bench::HandleDos() {
  DosArrival a = Arrival();
  Regs r = GetRegs();
  const dosmodel::Outcome o = dos_->Int21(r);
  a.out = r;
  arrivals_.push_back(a);
  auto [lo, hi] = dos_->TakeDirtyRange();
  FlushCode(lo, hi);

  if (o.kind == dosmodel::Outcome::Kind::Exit) return RequestStop(Stop::Exited, o.code);
  if (o.kind == dosmodel::Outcome::Kind::Keep) return RequestStop(Stop::Kept, o.code, o.paragraphs);

  SetDosRegs(r);
  // DOS reports through the carry in the FLAGS image the IRET restores.
  const uint32_t fl = Linear(a.in.ss, uint16_t(a.in.sp() + 4));
  mem_[fl] = uint8_t((mem_[fl] & ~1) | (r.flags & 1));
}

// The multiplex answers leave FLAGS alone (the stub's IRET restores the
// caller's) but for DF, when the model's chain sets it.
void Bench::HandleMultiplex() {
  DosArrival a = Arrival();
  Regs r = GetRegs();
  dos_->Int2F(r);
  a.out = r;
  multiplex_.push_back(a);
  auto [lo, hi] = dos_->TakeDirtyRange();
  FlushCode(lo, hi);
  SetDosRegs(r);
  const uint32_t fl = Linear(a.in.ss, uint16_t(a.in.sp() + 5));
  mem_[fl] = uint8_t((mem_[fl] & ~0x04) | (r.flags >> 8 & 0x04));
}

void Bench::OnCode(uint64_t addr, uint32_t size) {
  lastHookAddr_ = addr;
  if (fullFlushDue_) {  // Run flushes, then starts again here
    stopPc_ = addr;
    uc_emu_stop(U(uc_));
    return;
  }
  if (pushfPatch_) ApplyPushfPatch();
  if (addr == stopAt_) return RequestStop(Stop::Returned);
  if (count_ >= limit_) return RequestStop(Stop::Limit);
  if (addr < 0x400) {
    // No handler lives in the vector table: an interrupt went through a
    // vector that was never set.
    char what[96];
    const dosmodel::FarPtr v = lastVector_ >= 0 ? dos_->Vector(uint8_t(lastVector_)) : dosmodel::FarPtr{};
    if (lastVector_ >= 0 && v.linear() == addr)
      std::snprintf(what, sizeof what, "INT %02Xh through its vector %04X:%04X, into the vector table", lastVector_,
                    v.seg, v.off);
    else
      std::snprintf(what, sizeof what, "code run in the vector table at 0000:%04X", unsigned(addr));
    RequestStop(Stop::Fault);
    result_.error = what;
    return;
  }

  // Hardware interrupts are taken between instructions, when IF allows.
  const bool shadow = shadow_;
  shadow_ = false;
  if (!injections_.empty()) {
    for (auto it = injections_.begin(); it != injections_.end();) {
      if (it->addr == addr || (it->addr == UINT32_MAX && count_ >= it->count)) {
        pendingHw_.push_back(it->vector);
        it = injections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (!shadow && PendingIrq() >= 0 && (R32(uc_, UC_X86_REG_EFLAGS) & kIF)) {
    divert_ = PendingIrq();
    stopPc_ = addr;
    if (divert_ == 0x08 && irq0_ && !(imr_ & 1)) irq0_ = false;
    else pendingHw_.erase(pendingHw_.begin());
    uc_emu_stop(U(uc_));
    return;
  }

  const uint8_t* p = mem_ + addr;
  bool rep = false, a32 = false, o32 = false;
  int i = 0;
  for (; i < 14 && addr + i + 1 < dosmodel::kMemSize; ++i) {
    const uint8_t b = p[i];
    if (b == 0xF2 || b == 0xF3) rep = true;
    else if (b == 0x67) a32 = true;
    else if (b == 0x66) o32 = true;
    else if (!(b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0xF0)) break;
  }
  const uint8_t op = p[i];

  if (addr == dosEntry_) {
    HandleDos();
    if (stopping_) return;
  } else if (addr == int2f_) {
    HandleMultiplex();
  } else if (addr == int20_) {
    dos_->Exit(0);
    return RequestStop(Stop::Exited, 0);
  } else if (addr == int27_) {
    const uint16_t paras = uint16_t((uint32_t(R16(uc_, UC_X86_REG_DX)) + 15) >> 4);
    const dosmodel::Outcome o = dos_->Keep(0, paras);
    return RequestStop(Stop::Kept, 0, o.paragraphs);
  } else if (addr == biosTimer_) {
    uint32_t t = dos_->Peek32(Linear(0x40, 0x6C)) + 1;
    if (t >= 0x1800B0) {
      t = 0;
      mem_[Linear(0x40, 0x70)] = 1;
    }
    std::memcpy(mem_ + Linear(0x40, 0x6C), &t, 4);
  }

  // A REP string instruction comes back once more when its count is zero.
  ++hookCalls_;
  bool counted = true;
  if (rep && IsStringOp(op) && addr == lastAddr_) {
    const uint32_t ecx = R32(uc_, UC_X86_REG_ECX);
    if ((a32 ? ecx : (ecx & 0xFFFF)) == 0) counted = false;
  }
  if (addr != lastAddr_ + lastSize_ && addr != lastAddr_) curCs_ = R16(uc_, UC_X86_REG_CS);
  lastAddr_ = addr;
  lastSize_ = size;
  if (!counted) return;

  ++count_;
  ++byCs_[curCs_];
  if ((addr >= sysLo_ && addr < sysHi_) || (addr >= 0xF0000 && addr < 0x100000)) ++system_;
  if (tickEvery_ && count_ >= nextTick_) {
    nextTick_ += tickEvery_;
    if (tickViaIrq_) {
      irq0_ = true;
    } else {
      const uint32_t t = dos_->Peek32(Linear(0x40, 0x6C)) + 1;
      std::memcpy(mem_ + Linear(0x40, 0x6C), &t, 4);
    }
  }
  if (persona_ != Persona::Native && count_ <= personaUntil_ && op == 0x9C && !o32) pushfPatch_ = true;
  shadow_ = op == 0xFB || op == 0x17 || (op == 0x8E && ((p[i + 1] >> 3) & 7) == 2);
}

uint32_t Bench::OnIn(uint32_t port, int size) {
  uint32_t v = 0;
  // A wide access is split into bytes on consecutive ports, low byte first; a port nobody answers
  // reads FFh.
  for (int b = 0; b < size; ++b) {
    const uint16_t pt = uint16_t(port + b);
    uint8_t x = 0xFF;
    if ((pt >= 0x40 && pt <= 0x43) || pt == 0x61) x = pit_.Read(pt, count_);
    else if (pt == 0x21) x = imr_;
    v |= uint32_t(x) << (8 * b);
  }
  ports_.push_back({uint16_t(port), v, uint8_t(size), false, count_});
  return v;
}

void Bench::OnOut(uint32_t port, int size, uint32_t value) {
  ports_.push_back({uint16_t(port), value, uint8_t(size), true, count_});
  // A 16-bit write of 1234h to port 20h thus puts 12h into the interrupt mask at 21h.
  for (int b = 0; b < size; ++b) {
    const uint16_t pt = uint16_t(port + b);
    const uint8_t x = uint8_t(value >> (8 * b));
    if ((pt >= 0x40 && pt <= 0x43) || pt == 0x61) pit_.Write(pt, x, count_);
    else if (pt == 0x21) imr_ = x;
  }
}

// ---------------------------------------------------------------------------
// settings and observation

void Bench::SetTickEvery(uint64_t k, bool viaIrq) {
  tickEvery_ = k;
  tickViaIrq_ = viaIrq;
  nextTick_ = k ? count_ + k : 0;
  irq0_ = false;
}

// The count is on the bench's running clock, not from the start of the next run; one already past
// fires at the next chance.
void Bench::InjectAtCount(uint64_t count, uint8_t vector) {
  injections_.push_back({count, UINT32_MAX, vector});
}

// Compared as a linear address, so another segment and offset for the same byte also triggers it.
void Bench::InjectAtAddress(uint16_t seg, uint16_t off, uint8_t vector) {
  injections_.push_back({UINT64_MAX, Linear(seg, off), vector});
}

void Bench::SetPersona(Persona p, uint64_t untilInstr) {
  persona_ = p;
  personaUntil_ = untilInstr;
}

std::vector<uint8_t> Bench::DosFunctions() const {
  std::vector<uint8_t> f;
  for (const DosArrival& a : arrivals_) f.push_back(a.function());
  return f;
}

void Bench::ClearObservations() {
  arrivals_.clear();
  multiplex_.clear();
  ints_.clear();
  ports_.clear();
  pit_.ClearSpeakerLog();
  dos_->ClearObservations();
}

}  // namespace bench
