// The bench checked against programs of its own: the IVT walk, what the DOS
// and multiplex stubs record, ports and the PIT, the BIOS tick, instruction counting,
// client runs through a resident program, injected interrupts, the CPU
// persona and the map parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench.h"
#include "ld_map.h"

using namespace bench;
using dosmodel::Linear;

namespace {

const std::string kDir = BENCH_COM_DIR;

struct Program {
  std::vector<uint8_t> image;
  LdMap map;
};

Program LoadProgram(const std::string& name) {
  return {Bench::ReadFile(kDir + "/" + name + ".com"), LdMap::Load(kDir + "/" + name + ".map")};
}

uint16_t Var16(Bench& b, uint16_t seg, const LdMap& map, const char* name) {
  return b.dos().Peek16(Linear(seg, uint16_t(map.Offset(name))));
}

TEST(SelfTest, IvtWalkDosStubPortsAndTick) {
  const Program prog = LoadProgram("selftest");
  struct Mode { const char* name; uint64_t every; bool irq; } modes[] = {
      {"stalled", 0, true}, {"irq0", 2000, true}, {"direct", 2000, false}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    Config cfg;
    cfg.tickEvery = m.every;
    cfg.tickViaIrq = m.irq;
    Bench b(cfg);
    Regs r = b.LoadCom(prog.image);
    const uint16_t psp = r.cs;
    r.esp |= 0xDEAD0000u;  // junk above SP must reach DOS untouched
    b.SetRegs(r);
    RunResult res = b.Run();
    ASSERT_EQ(res.stop, Stop::Exited) << res.error;
    EXPECT_EQ(res.code, 0x2A);

    // Requests in order; the first two straight from the program, the rest
    // through its PUSHF + far call hook.
    EXPECT_EQ(b.DosFunctions(), (std::vector<uint8_t>{0x35, 0x25, 0x30, 0x40, 0x4C}));
    const auto& a = b.arrivals();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].frameCs, psp);
    EXPECT_EQ(a[0].frameIp, prog.map.Offset("after35"));
    EXPECT_EQ(a[0].in.esp, 0xDEADFFF8u);
    EXPECT_EQ(a[0].in.ss, psp);
    EXPECT_EQ(a[0].frameFlags & 0x200, 0x200);
    EXPECT_EQ(a[0].in.eflags & 0x200, 0u);  // INT cleared IF
    EXPECT_EQ(a[0].out.es, b.dos().DosSegment());
    for (int i = 2; i < 5; ++i) {
      EXPECT_EQ(a[i].frameCs, psp);
      EXPECT_EQ(a[i].frameIp, prog.map.Offset("hook_ret"));
    }
    // From the program's INT 21h to the stub: STI, INC, PUSHF, CALL FAR.
    const IntEvent* int30 = nullptr;
    for (const IntEvent& e : b.interrupts())
      if (e.vector == 0x21 && e.retIp == prog.map.Offset("after30")) int30 = &e;
    ASSERT_NE(int30, nullptr);
    EXPECT_FALSE(int30->hardware);
    EXPECT_EQ(a[2].instr - int30->instr, 4u);
    EXPECT_EQ(Var16(b, psp, prog.map, "hits"), 3);
    EXPECT_EQ(Var16(b, psp, prog.map, "version"), 0x0005);
    EXPECT_EQ(b.dos().Stdout(), "bench self-test\r\n");

    // Ports: the speaker sequence, then two channel-0 latches.
    const auto& p = b.ports();
    ASSERT_GE(p.size(), 12u);
    struct { uint16_t port; bool out; uint32_t value; } want[] = {
        {0x43, true, 0xB6}, {0x42, true, 0xA9}, {0x42, true, 0x04}, {0x61, false, 0x00}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p[i].port, want[i].port) << i;
      EXPECT_EQ(p[i].out, want[i].out) << i;
      if (want[i].out) EXPECT_EQ(p[i].value, want[i].value) << i;
    }
    EXPECT_EQ(p[4].value & 3, 3u);
    EXPECT_EQ(p[5].value & 3, 0u);
    EXPECT_EQ(b.pit().channel(2).reload, 1193u);
    ASSERT_EQ(b.pit().speaker().size(), 2u);
    EXPECT_TRUE(b.pit().speaker()[0].on);
    EXPECT_EQ(b.pit().speaker()[0].divisor, 1193u);
    EXPECT_FALSE(b.pit().speaker()[1].on);
    std::vector<uint64_t> latches;
    for (const PortAccess& x : p)
      if (x.port == 0x43 && x.out && x.value == 0) latches.push_back(x.instr);
    ASSERT_EQ(latches.size(), 2u);
    // Channel 0 runs in mode 3 from 65536: two counts per PIT clock.
    const uint16_t pit1 = Var16(b, psp, prog.map, "pit1"), pit2 = Var16(b, psp, prog.map, "pit2");
    EXPECT_EQ(pit1, uint16_t(0x10000 - (2 * latches[0]) % 0x10000));
    EXPECT_EQ(uint16_t(pit1 - pit2), uint16_t(2 * (latches[1] - latches[0])));

    // The tick.
    const uint16_t tickwait = Var16(b, psp, prog.map, "tickwait");
    bool int08 = false, int1c = false;
    for (const IntEvent& e : b.interrupts()) {
      if (e.vector == 0x08 && e.hardware) int08 = true;
      if (e.vector == 0x1C && !e.hardware && e.retCs == dosmodel::kBiosSegment) int1c = true;
    }
    if (m.every == 0) {
      EXPECT_EQ(tickwait, 0);
      EXPECT_EQ(b.Ticks(), 0u);
      // Only the DOS stub's IRETs ran outside the program.
      EXPECT_EQ(b.systemInstructions(), 4u);
      EXPECT_EQ(b.instructionsWithCs(psp), b.programInstructions());
    } else {
      EXPECT_GT(tickwait, 0);
      EXPECT_GE(b.Ticks(), 1u);
      EXPECT_EQ(int08, m.irq);
      EXPECT_EQ(int1c, m.irq);
    }
  }
}

TEST(Bench, RepCountsOncePerIteration) {
  Bench b;
  Bench::Snippet s;
  s.code = {
      0xB0, 0x5A,                          // mov al,'Z'
      0xB9, 0x0A, 0x00,                    // mov cx,10
      0xBF, 0x00, 0x09,                    // mov di,0900h
      0xF3, 0xAA,                          // rep stosb        10 iterations
      0x31, 0xC9,                          // xor cx,cx
      0xF3, 0xAA,                          // rep stosb        CX = 0: one
      0xBE, 0x00, 0x0A,                    // mov si,0A00h
      0xBF, 0x10, 0x0A,                    // mov di,0A10h
      0xB9, 0x08, 0x00,                    // mov cx,8
      0xF3, 0xA6,                          // repe cmpsb       stops at the 3rd
      0x66, 0xB9, 0x03, 0x00, 0x00, 0x00,  // mov ecx,3
      0x66, 0xBF, 0x20, 0x09, 0x00, 0x00,  // mov edi,0920h
      0x67, 0xF3, 0xAA,                    // addr32 rep stosb  ECX: 3
  };
  s.dataOffset = 0x0A00;
  const std::string cmp = std::string("ABCDEFGH") + std::string(8, '\0') + "ABXDEFGH";
  s.data.assign(cmp.begin(), cmp.end());
  const uint64_t hooks0 = b.codeHookCalls();
  Bench::ClientRun cr = b.RunSnippet(s);
  ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
  EXPECT_EQ(cr.result.instructions, 9u + 10 + 1 + 3 + 3);
  // Unicorn calls the hook once more for a REP that runs out its count
  // (not for CX = 0 from the start, nor for REPE ending on a mismatch).
  EXPECT_EQ(b.codeHookCalls() - hooks0, cr.result.instructions + 2);
  EXPECT_EQ(uint16_t(cr.final.ecx), 0);
  const uint32_t at = Linear(cr.psp, 0x0900);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.dos().Peek8(at + i), 'Z');
  EXPECT_EQ(b.dos().Peek8(at + 10), 0);
  EXPECT_EQ(b.dos().Peek8(at + 0x22), 'Z');
  EXPECT_EQ(b.dos().Peek8(at + 0x23), 0);
}

TEST(Bench, ClientRequestsThroughResidentProgram) {
  const Program tsr = LoadProgram("tsr");
  Bench b;
  const uint16_t tsrPsp = b.LoadCom(tsr.image).cs;
  RunResult res = b.Run();
  ASSERT_EQ(res.stop, Stop::Kept) << res.error;
  EXPECT_EQ(res.paragraphs, 0x20);
  EXPECT_EQ(b.dos().Vector(0x21), (dosmodel::FarPtr{uint16_t(tsr.map.Offset("hook21")), tsrPsp}));

  Bench::Snippet s;
  s.code = {0xB4, 0x30, 0xCD, 0x21};  // mov ah,30h; int 21h
  s.seed = [](Regs& r) {
    r.esi = 0x12345678;
    r.ebx = 0xCAFE0000;
  };
  for (int round = 0; round < 2; ++round) {  // the client's memory comes back each time
    SCOPED_TRACE(round);
    const uint64_t tsrBefore = b.instructionsWithCs(tsrPsp);
    Bench::ClientRun cr = b.RunSnippet(s);
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    ASSERT_EQ(cr.arrivals.size(), 1u);
    const DosArrival& a = cr.arrivals[0];
    EXPECT_GT(cr.psp, tsrPsp);
    EXPECT_EQ(a.frameCs, cr.psp);  // the resident handler jumped on: the client's frame
    EXPECT_EQ(a.frameIp, 0x104);
    EXPECT_EQ(a.in.esi, 0x12345678u);
    EXPECT_EQ(a.in.ebx >> 16, 0xCAFEu);
    ASSERT_EQ(cr.interrupts.size(), 1u);
    EXPECT_EQ(a.instr - cr.interrupts[0].instr, 2u);  // INC, JMP FAR
    EXPECT_EQ(b.instructionsWithCs(tsrPsp) - tsrBefore, 2u);
    EXPECT_EQ(cr.final.ax(), 0x0005);
    EXPECT_EQ(cr.final.ebx, 0xCAFEFF00u);
    EXPECT_EQ(Var16(b, tsrPsp, tsr.map, "hits"), 2 + round);
  }
  int resident = 0;
  for (const dosmodel::Mcb& m : b.dos().Chain()) {
    if (m.data() == tsrPsp) EXPECT_EQ(m.size, 0x20);
    if (m.owner == tsrPsp) ++resident;  // program and environment
    EXPECT_TRUE(m.owner == tsrPsp || m.owner == b.dos().ShellPsp() || m.owner == 0) << m.owner;
  }
  EXPECT_EQ(resident, 2);
}

// INT 2Fh's default vector is the model's multiplex stub: a bare IRET, or
// the CD-ROM extensions' answers. Through a vector of 0000:0000 the run
// stops with a fault.
TEST(Bench, MultiplexStubAnswersAndANullVectorFaults) {
  Bench::Snippet s;
  s.code = {0xB8, 0x00, 0x15,  // mov ax,1500h
            0x31, 0xDB,        // xor bx,bx
            0xCD, 0x2F};       // int 2Fh
  s.seed = [](Regs& r) { r.ecx = 0xCAFE1234; };
  for (bool present : {false, true}) {
    SCOPED_TRACE(present);
    Config cfg;
    cfg.dos.cdromExtensions = present;
    cfg.dos.cdromDrives = {4, 5};
    Bench b(cfg);
    Bench::ClientRun cr = b.RunSnippet(s);
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    EXPECT_EQ(cr.final.bx(), present ? 2 : 0);
    EXPECT_EQ(cr.final.ecx, present ? 0xCAFE0004u : 0xCAFE1234u);
    EXPECT_EQ(cr.final.ax(), 0x1500);
    ASSERT_EQ(cr.multiplex.size(), 1u);
    EXPECT_EQ(cr.multiplex[0].frameIp, 0x107);
    EXPECT_EQ(cr.multiplex[0].out.bx(), present ? 2 : 0);
    ASSERT_EQ(b.dos().MultiplexCalls().size(), 1u);
    EXPECT_EQ(b.dos().MultiplexCalls()[0].answered, present);
    EXPECT_TRUE(cr.arrivals.empty());
  }
  Config cfg;
  cfg.dos.cdromExtensions = true;
  Bench b(cfg);
  b.dos().SetVector(0x2F, {0, 0});
  Bench::ClientRun cr = b.RunSnippet(s);
  EXPECT_EQ(cr.result.stop, Stop::Fault);
  EXPECT_NE(cr.result.error.find("INT 2Fh"), std::string::npos) << cr.result.error;
  EXPECT_EQ(cr.final.cs, 0);
  EXPECT_EQ(cr.final.ip, 0);
  EXPECT_TRUE(cr.multiplex.empty());
  EXPECT_TRUE(b.dos().MultiplexCalls().empty());
}

TEST(Bench, InjectedInterruptWaitsForIfAndTheStiShadow) {
  Bench b;
  Bench::Snippet s;
  s.code = {0xFA, 0x90, 0x90, 0xFB, 0x90, 0x90, 0x90, 0x90};  // cli, nop, nop, sti, nop...
  s.seed = [&b](Regs& r) {
    b.InjectAtCount(b.instructions() + 1, 0x60);   // raised after the CLI
    b.InjectAtAddress(r.cs, 0x106, 0x61);
  };
  Bench::ClientRun cr = b.RunSnippet(s);
  ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
  std::vector<std::pair<uint8_t, uint16_t>> hw;
  for (const IntEvent& e : cr.interrupts)
    if (e.hardware) hw.push_back({e.vector, e.retIp});
  // Not before the instruction after STI; the second when its address comes.
  EXPECT_EQ(hw, (std::vector<std::pair<uint8_t, uint16_t>>{{0x60, 0x105}, {0x61, 0x106}}));
}

TEST(Bench, PersonaRewritesPushf) {
  struct Case { Persona p; uint16_t flags; } cases[] = {
      {Persona::Native, 0x7002}, {Persona::I8086, 0xF002}, {Persona::I286, 0x0002}};
  for (const Case& c : cases) {
    Bench b;
    b.SetPersona(c.p);
    Bench::Snippet s;
    s.code = {0xB8, 0x02, 0xF0, 0x50, 0x9D, 0x9C, 0x58};  // mov ax,0F002h; push; popf; pushf; pop ax
    Bench::ClientRun cr = b.RunSnippet(s);
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    EXPECT_EQ(cr.final.ax(), c.flags) << int(c.p);
  }
}

// The 8254 model where the data sheet leaves it open does what DOSBox does:
// one read byte pointer per counter that a latch command leaves alone, so a
// single stray read turns every later latched pair around until a control
// word for that counter comes.
TEST(PitModel, OneReadPointerThatALatchLeavesAlone) {
  Pit pit;
  uint64_t t = 1000;
  auto latchedPair = [&](int ch) {
    pit.Write(0x43, uint8_t(ch << 6), t);
    const uint8_t first = pit.Read(uint16_t(0x40 + ch), t);
    const uint8_t second = pit.Read(uint16_t(0x40 + ch), t);
    return uint16_t(second << 8 | first);
  };
  const uint16_t count = pit.Count(0, t);  // mode 3 from 65536: 2 a clock
  EXPECT_EQ(count, uint16_t(0x10000 - 2 * t));
  EXPECT_EQ(latchedPair(0), count);
  pit.Read(0x40, t);  // one stray byte
  const uint16_t swapped = latchedPair(0);
  EXPECT_EQ(swapped, uint16_t(count << 8 | count >> 8));
  EXPECT_EQ(latchedPair(0), swapped) << "and stays so";
  pit.Write(0x43, 0x36, t);  // a control word puts the pointer back
  pit.Write(0x40, 0, t);
  pit.Write(0x40, 0, t);
  EXPECT_EQ(latchedPair(0), 0);
}

// Channel 2 in mode 3 at an odd count: half-waves of (n + 1) / 2 and
// n / 2 clocks, each starting at n; the gate (61h bit 0) holds the count
// while low and restarts it when it rises; after a control word the count
// stands still until the new count comes.
TEST(PitModel, ChannelTwoHalfWavesAndGate) {
  Pit pit;
  pit.Write(0x61, 0x01, 0);
  pit.Write(0x43, 0xB6, 0);
  pit.Write(0x42, 0xCF, 0);  // 1487
  pit.Write(0x42, 0x05, 0);
  struct { uint64_t t; uint16_t count; } want[] = {
      {0, 1487}, {1, 1486}, {2, 1484}, {743, 2}, {744, 1487}, {745, 1484}, {1486, 2}, {1487, 1487}, {1488, 1486}};
  for (const auto& w : want) EXPECT_EQ(pit.Count(2, w.t), w.count) << w.t;
  pit.Write(0x61, 0x00, 800);
  EXPECT_EQ(pit.Count(2, 5000), pit.Count(2, 800)) << "gate low: held";
  pit.Write(0x61, 0x01, 5000);
  EXPECT_EQ(pit.Count(2, 5000), 1487) << "gate up: restarted";
  EXPECT_EQ(pit.Count(2, 5001), 1486);
  pit.Write(0x43, 0xB6, 6000);
  EXPECT_EQ(pit.Count(2, 9000), pit.Count(2, 6000)) << "no count yet";
}

TEST(LdMapTest, FindsSymbolsByNameAndSection) {
  const char* text =
      "Discarded input sections\n\n .comment       0x00000000       0x28 a.o\n\n"
      "Linker script and memory map\n\n"
      "                0x00000100                        . = 0x100\n"
      ".text           0x00000100       0x30\n"
      " .text.start    0x00000100        0xe a.o\n"
      "                0x00000100                start\n"
      " .text._Z1fv    0x0000010e        0x8 a.o\n"
      "                0x0000010e                f()\n"
      " .data._ZN3zot10DosVersionE\n"
      "                0x00000118        0x2 a.o\n"
      "                0x00000118                zot::DosVersion\n"
      "                0x0000011a                other::DosVersion\n"
      " .bss._ZL10localthing\n"
      "                0x0000011c        0x4 a.o\n"
      " .bss.res.PspSegment\n"
      "                0x00000120        0x2 a.o\n"
      "                0x00000120                PspSegment\n"
      "                0x00000130                        ImageEnd = .\n";
  LdMap m = LdMap::Parse(text);
  EXPECT_EQ(m.Find("start"), 0x100u);
  EXPECT_EQ(m.Find("f"), 0x10Eu);
  EXPECT_EQ(m.Find("zot::DosVersion"), 0x118u);
  EXPECT_EQ(m.Find("DosVersion"), std::nullopt);  // two namespaces: ambiguous
  EXPECT_EQ(m.Find("localthing"), 0x11Cu);        // internal linkage, via its section
  EXPECT_EQ(m.SizeOf("localthing"), 4u);
  EXPECT_EQ(m.Find("PspSegment"), 0x120u);
  EXPECT_EQ(m.Find("ImageEnd"), 0x130u);
  EXPECT_EQ(m.Find("comment"), std::nullopt);
  EXPECT_THROW(m.Offset("missing"), std::out_of_range);
}

}  // namespace
