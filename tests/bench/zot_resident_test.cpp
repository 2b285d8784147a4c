// ZOT's resident part on the bench: the gate's routes as the previous
// handler and the client see them, the open redirection and its tone, a
// refused keep, and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "../property/served_paths.h"
#include "zot_fixture.h"
#include "zot_rig.h"

using namespace bench;
using namespace zotrig;
using dosmodel::FarPtr;
using dosmodel::Linear;

namespace {

std::vector<uint8_t> Asciz(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

class ZotResident : public ZotTest {
 protected:
  Zot Installed(Bench& b) {
    b.dos().AddFile("C:\\MISSION\\M01.QMF", "mission");
    Zot z = Install(b, map, image);
    EXPECT_EQ(z.install.stop, Stop::Kept) << StopName(z.install.stop) << " " << z.install.error;
    return z;
  }

  bool InGate(uint16_t ip) const {
    const uint32_t at = map.Offset("RedirectorEntry");
    return ip >= at && ip < at + map.SizeOf("RedirectorEntry").value_or(0x100);
  }
};

// Registers with every upper half, segment and flag seeded.
void Seed(Regs& r, uint16_t ax, bool carry) {
  r.eax = 0xA1B20000u | ax;
  r.ebx = 0xC3D4BEEF;
  r.ecx = 0xE5F6CAFE;
  r.edx = 0x1728F00D;
  r.esi = 0x394A1234;
  r.edi = 0x5B6C5678;
  r.ebp = 0x7D8E9ABC;
  r.esp = 0x5A5A0000u | r.sp();
  r.fs = 0x1357;
  r.gs = 0x2468;
  r.es = 0x3579;
  r.flags = uint16_t(0x0ED6 | (carry ? 1 : 0));  // IF DF OF ZF SF PF AF, TF clear
}

// The request reached DOS as the client made it: every register, all 32
// bits, the segments, SS:SP at the interrupt frame, and the flags as the
// processor delivers them (IF and TF clear).
void ExpectHandedOn(const DosArrival& a, const Regs& seeded) {
  EXPECT_EQ(a.in.eax, seeded.eax);
  EXPECT_EQ(a.in.ebx, seeded.ebx);
  EXPECT_EQ(a.in.ecx, seeded.ecx);
  EXPECT_EQ(a.in.edx, seeded.edx);
  EXPECT_EQ(a.in.esi, seeded.esi);
  EXPECT_EQ(a.in.edi, seeded.edi);
  EXPECT_EQ(a.in.ebp, seeded.ebp);
  EXPECT_EQ(a.in.esp, seeded.esp - 6) << "SS:SP at the interrupt frame";
  EXPECT_EQ(a.in.ss, seeded.ss);
  EXPECT_EQ(a.in.ds, seeded.ds);
  EXPECT_EQ(a.in.es, seeded.es);
  EXPECT_EQ(a.in.fs, seeded.fs);
  EXPECT_EQ(a.in.gs, seeded.gs);
  EXPECT_EQ(a.in.eflags & 0xFFFF, seeded.flags & ~0x0300u) << std::hex << a.in.eflags;
}

TEST_F(ZotResident, EveryRouteHandsTheCallersRequestOn) {
  enum Route { NotResident, Busy, Captured };
  for (Route route : {NotResident, Busy, Captured}) {
    for (bool carry : {false, true}) {
      SCOPED_TRACE(testing::Message() << "route " << int(route) << " carry " << carry);
      Bench b;
      Zot z = Installed(b);
      if (route == NotResident) z.SetWord("ResidentMark", 0, 0);
      if (route == Busy) z.SetWord("Hook", HB_BUSY, 0xFFFF);
      Regs seeded;
      uint32_t top = 0;
      Bench::ClientRun cr = z.Request([&](Regs& r) {
        Seed(r, 0x3000, carry);
        seeded = r;
        top = Linear(r.ss, r.sp());
        Fill(b, top, 256);
      });
      ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      const std::vector<uint8_t> want =
          route == Captured ? std::vector<uint8_t>{0x51, 0x30} : std::vector<uint8_t>{0x30};
      std::vector<uint8_t> got;
      for (const DosArrival& a : cr.arrivals) got.push_back(a.function());
      ASSERT_EQ(got, want);

      const DosArrival& a = cr.arrivals.back();
      ExpectHandedOn(a, seeded);
      EXPECT_EQ(a.frameIp, 0x102);
      EXPECT_EQ(a.frameCs, seeded.cs);
      EXPECT_EQ(a.frameFlags, seeded.flags);

      // Back at the client: what the model answered, nothing of ZOT's.
      const Regs& f = cr.final;
      EXPECT_EQ(f.eax, a.out.eax);
      EXPECT_EQ(f.ebx, a.out.ebx);
      EXPECT_EQ(f.ecx, a.out.ecx);
      EXPECT_EQ(f.edx, a.out.edx);
      EXPECT_EQ(f.esi, a.out.esi);
      EXPECT_EQ(f.edi, a.out.edi);
      EXPECT_EQ(f.ebp, a.out.ebp);
      EXPECT_EQ(f.esp, seeded.esp);
      EXPECT_EQ(f.ss, seeded.ss);
      EXPECT_EQ(f.ds, a.out.ds);
      EXPECT_EQ(f.es, a.out.es);
      EXPECT_EQ(f.fs, seeded.fs);
      EXPECT_EQ(f.gs, seeded.gs);
      EXPECT_EQ(f.flags & 0x0FFF, (seeded.flags & ~1u) | (a.out.flags & 1)) << std::hex << f.flags;

      // The frame is 6 bytes; ZOT itself may use 18 more.
      EXPECT_LE(Deepest(b, top, 256), 6u + 18u);
      EXPECT_EQ(z.Word("StackOwner"), 0);
      if (route != Busy) EXPECT_EQ(z.Busy(), 0);
    }
  }
}

TEST_F(ZotResident, KeepIsTheFirstCaptureAndCurrentProcessPrecedesEach) {
  struct Case { uint8_t major, minor; } cases[] = {{5, 0}, {3, 30}, {3, 0}, {2, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DOS " << int(c.major) << "." << int(c.minor));
    Bench b(DosConfig(c.major, c.minor));
    Zot z = Installed(b);
    const bool dos3 = c.major >= 3;
    const auto& a = b.arrivals();
    ASSERT_GE(a.size(), 2u);
    // A request made by the gate itself comes from inside it.
    size_t firstNested = a.size();
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].frameCs == z.seg && InGate(a[i].frameIp)) {
        firstNested = i;
        break;
      }
    EXPECT_EQ(a.back().function(), 0x31);
    if (dos3) {
      ASSERT_EQ(firstNested, a.size() - 2) << "only the keep request is captured";
      EXPECT_EQ(a[firstNested].function(), 0x51);
    } else {
      EXPECT_EQ(firstNested, a.size()) << "no 51h under DOS 2";
    }
    EXPECT_EQ(z.Word("Hook") >> 8, 0x31) << "the HookBlock holds the keep request";
    EXPECT_EQ(z.Word("ResidentMark"), dos3 ? z.seg : 0xFFFF);
    EXPECT_EQ(z.Busy(), 0);
    EXPECT_EQ(z.Word("StackOwner"), 0);
    EXPECT_EQ(b.dos().Vector(0x21), (FarPtr{uint16_t(map.Offset("RedirectorEntry")), z.seg}));

    for (int n = 0; n < 2; ++n) {
      Bench::ClientRun cr = z.Request([](Regs& r) { r.set_ax(0x3000); });
      std::vector<uint8_t> got;
      for (const DosArrival& x : cr.arrivals) got.push_back(x.function());
      EXPECT_EQ(got, dos3 ? std::vector<uint8_t>({0x51, 0x30}) : std::vector<uint8_t>({0x30}));
    }
  }
}

// A hardware interrupt taken inside a capture (of a close, which the gate
// hands on to the redirection) whose handler asks DOS for its version: the
// gate lets it through untouched.
TEST_F(ZotResident, RequestFromAnInterruptDuringACapturePasses) {
  Bench b;
  Zot z = Installed(b);
  // 0000:0500: push ax; mov ah,30h; int 21h; pop ax; iret
  b.dos().PokeBytes(0x500, {0x50, 0xB4, 0x30, 0xCD, 0x21, 0x58, 0xCF});
  b.dos().SetVector(0x60, {0x0500, 0});
  b.InjectAtAddress(z.seg, uint16_t(map.Offset("RedirectOpenRequest")), 0x60);
  Regs seeded;
  Bench::ClientRun cr = z.Request([&](Regs& r) {
    Seed(r, 0x3E00, true);
    r.set_bx(0x4321);
    seeded = r;
  });
  ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
  ASSERT_EQ(cr.arrivals.size(), 3u);
  const DosArrival& inner = cr.arrivals[1];
  EXPECT_EQ(inner.function(), 0x30);
  EXPECT_EQ(inner.frameCs, 0);
  EXPECT_EQ(inner.frameIp, 0x505);
  EXPECT_EQ(inner.in.ss, z.seg) << "on ZOT's private stack";
  // The client's request still goes on with the client's registers.
  const DosArrival& outer = cr.arrivals[2];
  EXPECT_EQ(outer.in.eax, seeded.eax);
  EXPECT_EQ(outer.in.ebx, seeded.ebx);
  EXPECT_EQ(outer.in.esp, seeded.esp - 6);
  EXPECT_EQ(outer.frameCs, seeded.cs);
  EXPECT_EQ(cr.final.esp, seeded.esp);
  EXPECT_EQ(z.Word("Hook", 2), 0x4321) << "HookBlock holds the client's BX";
  EXPECT_EQ(z.Word("Hook", HB_SAVED_SS), seeded.ss);
  EXPECT_EQ(z.Word("ResidentMark"), cr.psp) << "the client's, from the capture's own 51h";
  EXPECT_EQ(z.Word("StackOwner"), 0);
  EXPECT_EQ(z.Busy(), 0);
}

// The tone's port writes; a port 61h write shows as 1 (bits 0-1 set onto
// what was read just before) or 0 (both cleared), else as 0xEE.
struct Out {
  uint16_t port;
  uint8_t value;
  bool operator==(const Out& o) const { return port == o.port && value == o.value; }
};
std::vector<Out> ToneOuts(const std::vector<PortAccess>& ports) {
  std::vector<Out> v;
  int last61 = -1;
  for (const PortAccess& p : ports) {
    if (!p.out && p.port == 0x61) last61 = int(p.value & 0xFF);
    if (!p.out) continue;
    if (p.port == 0x61) {
      const uint8_t x = uint8_t(p.value);
      v.push_back({0x61, uint8_t(last61 >= 0 && x == (last61 | 3)     ? 1
                                 : last61 >= 0 && x == (last61 & 0xFC) ? 0
                                                                      : 0xEE)});
    } else if (p.port == 0x42 || (p.port == 0x43 && p.value >> 6 == 2 && (p.value & 0x30))) {
      v.push_back({p.port, uint8_t(p.value)});  // not the wait's latch commands
    }
  }
  return v;
}

TEST_F(ZotResident, OpenOfAKeptNameIsRedirectedWithATone) {
  Bench b(DosConfig(5, 0, 20'000));
  Zot z = Installed(b);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    b.ClearObservations();
    uint16_t psp = 0;
    Bench::ClientRun cr = z.Request([&](Regs& r) {
      r.set_ax(0x3D00);
      r.set_dx(0x0800);
      psp = r.cs;
    }, Asciz("E:\\MISSION\\M01.QMF"));
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    ASSERT_EQ(cr.arrivals.size(), 2u);
    EXPECT_FALSE(cr.final.carry()) << "opened from C:";
    EXPECT_EQ(b.dos().Peek8(Linear(psp, 0x800)), 'C');
    const std::vector<Out> want = {{0x43, 0xB6}, {0x42, 0xCF}, {0x42, 0x05}, {0x61, 1}, {0x61, 0}};
    EXPECT_TRUE(ToneOuts(b.ports()) == want) << "channel 2's mode, then its count, every tone";
    EXPECT_FALSE(b.pit().SpeakerOn());
    EXPECT_EQ(b.dos().Calls().size(), 2u);
  }

  // Relative: left alone, no tone.
  b.ClearObservations();
  uint16_t psp = 0;
  Bench::ClientRun cr = z.Request([&](Regs& r) {
    r.set_ax(0x3D00);
    r.set_dx(0x0800);
    psp = r.cs;
  }, Asciz("MISSION\\M01.QMF"));
  ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
  EXPECT_EQ(b.dos().PeekAsciz(Linear(psp, 0x800)), "MISSION\\M01.QMF");
  EXPECT_TRUE(ToneOuts(b.ports()).empty());
  EXPECT_FALSE(cr.final.carry());
}

// The copy guard, instruction by instruction. Each case is one client's
// requests in turn (the bench loads each at the same PSP, so they are one
// program's unless it ends through INT 21h), every register seeded for the
// last: a refused request never reaches DOS and comes back with CF set,
// AX = 5 and everything else as it went; a request the guard lets through
// reaches DOS exactly as the client made it.
TEST_F(ZotResident, CopyGuardRefusesOrPassesWithTheCallersRegisters) {
  struct Step {
    uint16_t ax;
    std::string path;  // at the client's 0800h (6Ch: DS:SI)
    uint16_t bx = 0, dx = 0;
  };
  const Step open{0x3D00, "E:\\MISSION\\M01.QMF"}, create{0x3C00, "C:\\MISSION\\M01.QMF"};
  struct Case {
    const char* name;
    std::vector<Step> before;
    Step last;
    bool refused;
    char letter = 0;  // an open's first byte at DOS: 'C' served, 'E' passed
    uint8_t major = 5;
  };
  const Case cases[] = {
      {"source first: the create refused", {open}, create, true},
      {"source first: an open for writing refused", {open}, {0x3D01, "C:\\MISSION\\M01.QMF"}, true},
      {"source first: read and write refused", {open}, {0x3D42, "c:/mission/m01.qmf"}, true},
      {"source first: 5Bh refused", {open}, {0x5B00, "C:\\MISSION\\..\\MISSION\\.\\M01.QMF"}, true},
      {"source first: 6Ch replace refused", {open}, {0x6C00, "C:\\MISSION\\M01.QMF", 0x0000, 0x0012}, true},
      {"source first: 6Ch create refused", {open}, {0x6C00, "C:\\MISSION\\M01.QMF", 0x0000, 0x0010}, true},
      {"source first: relative to C:\\ refused", {open}, {0x3C00, "MISSION\\M01.QMF"}, true},
      {"6Ch read, open if there: passed", {open}, {0x6C00, "C:\\MISSION\\M01.QMF", 0x0000, 0x0001}, false},
      {"an open for reading: passed", {open}, {0x3D00, "C:\\MISSION\\M01.QMF"}, false},
      {"another name: passed", {open}, {0x3C00, "C:\\MISSION\\OTHER.QMF"}, false},
      {"the CD's name on C:'s root: passed", {open}, {0x3C00, "C:\\M01.QMF"}, false},
      {"ended by a close", {open, {0x3E00, "", 5}}, create, false},
      {"ended by an EXEC", {open, {0x4B00, "C:\\NOTHERE.COM"}}, create, false},
      {"destination first: the source passes", {create}, open, false, 'E'},
      {"destination first, then a close: served", {create, {0x3E00, "", 5}}, open, false, 'C'},
      {"no record: served", {}, open, false, 'C'},
      {"DOS 2.11: the drive-letter form refused", {open}, {0x3C00, "c:/MISSION\\M01.qmf"}, true, 0, 2},
      {"DOS 2.11: no drive is not known", {open}, {0x3C00, "\\MISSION\\M01.QMF"}, false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(DosConfig(c.major, c.major == 2 ? 11 : 0));
    b.dos().AddFile("C:\\MISSION\\OTHER.QMF", "other");
    Zot z = Installed(b);
    ASSERT_EQ(z.install.stop, Stop::Kept);
    uint16_t psp = 0;
    for (const Step& st : c.before) {
      Bench::ClientRun cr = z.Request([&](Regs& r) {
        r.set_ax(st.ax);
        r.set_bx(st.bx);
        r.set_dx(uint16_t(st.ax >> 8 == 0x3E ? 0 : 0x0800));
      }, st.path.empty() ? std::vector<uint8_t>{} : Asciz(st.path));
      ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      ASSERT_TRUE(psp == 0 || psp == cr.psp) << "one program";
      psp = cr.psp;
    }
    b.ClearObservations();
    Regs seeded;
    const bool extended = c.last.ax >> 8 == 0x6C;
    Bench::ClientRun cr = z.Request([&](Regs& r) {
      Seed(r, c.last.ax, true);
      r.set_bx(extended ? c.last.bx : 0x4321);
      r.set_dx(extended ? c.last.dx : 0x0800);
      if (extended) r.esi = (r.esi & 0xFFFF0000u) | 0x0800;
      seeded = r;
    }, Asciz(c.last.path));
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    ASSERT_TRUE(psp == 0 || psp == cr.psp) << "one program";
    std::vector<uint8_t> got;
    for (const DosArrival& a : cr.arrivals) got.push_back(a.function());
    std::vector<uint8_t> want;
    if (c.major >= 3) want.push_back(0x51);  // the gate's current-process request
    const uint8_t function = uint8_t(c.last.ax >> 8);
    const bool writes = function == 0x3C || function == 0x5B || (function == 0x3D && (c.last.ax & 7) != 0) ||
                        (extended && (c.last.dx & 0xFF) != 0x01);
    if (writes && c.major >= 3) want.push_back(0x60);
    if (!c.refused) want.push_back(function);
    ASSERT_EQ(got, want);
    for (const DosArrival& a : cr.arrivals)
      if (a.function() == 0x60) EXPECT_EQ(a.in.ds, seeded.ds) << "the caller's path resolved";

    const Regs& f = cr.final;
    if (c.refused) {
      EXPECT_EQ(f.eax, (seeded.eax & 0xFFFF0000u) | 5) << std::hex << f.eax;
      EXPECT_EQ(f.ebx, seeded.ebx);
      EXPECT_EQ(f.ecx, seeded.ecx);
      EXPECT_EQ(f.edx, seeded.edx);
      EXPECT_EQ(f.esi, seeded.esi);
      EXPECT_EQ(f.edi, seeded.edi);
      EXPECT_EQ(f.ebp, seeded.ebp);
      EXPECT_EQ(f.esp, seeded.esp);
      EXPECT_EQ(f.ss, seeded.ss);
      EXPECT_EQ(f.ds, seeded.ds);
      EXPECT_EQ(f.es, seeded.es);
      EXPECT_EQ(f.fs, seeded.fs);
      EXPECT_EQ(f.gs, seeded.gs);
      EXPECT_EQ(f.flags & 0x0FFF, seeded.flags | 1) << "the caller's flags, CF set";
      EXPECT_EQ(*b.dos().FileBytes("C:\\MISSION\\M01.QMF"), std::vector<uint8_t>({'m', 'i', 's', 's', 'i', 'o', 'n'}));
    } else {
      ExpectHandedOn(cr.arrivals.back(), seeded);
      if (c.letter) EXPECT_EQ(b.dos().Peek8(Linear(cr.psp, 0x800)), c.letter);
      EXPECT_EQ(ToneOuts(b.ports()).empty(), c.letter != 'C') << "a tone only for a served open";
    }
    EXPECT_EQ(z.Busy(), 0);
    EXPECT_EQ(z.Word("StackOwner"), 0);
  }
}

// A record ends with its program: a 4Ch clears it, so the next program's
// create of the same file reaches DOS.
TEST_F(ZotResident, CopyGuardRecordEndsWithItsProgram) {
  Bench b;
  Zot z = Installed(b);
  Bench::Snippet s;
  // mov ax,3D00h; mov dx,0800h; int 21h; mov ax,4C00h; int 21h
  s.code = {0xB8, 0x00, 0x3D, 0xBA, 0x00, 0x08, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  s.data = Asciz("E:\\MISSION\\M01.QMF");
  Bench::ClientRun first = b.RunSnippet(s);
  ASSERT_EQ(first.arrivals.back().function(), 0x4C);
  EXPECT_EQ(b.dos().Peek8(Linear(first.psp, 0x800)), 'C') << "served";
  Bench::ClientRun cr = z.Request([&](Regs& r) {
    r.set_ax(0x3C00);
    r.set_dx(0x0800);
    r.set_cx(0);
  }, Asciz("C:\\MISSION\\M01.QMF"));
  ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
  EXPECT_EQ(cr.arrivals.back().function(), 0x3C) << "the create reaches DOS";
  EXPECT_FALSE(cr.final.carry());
}

// The resident search itself, instruction by instruction: for a few names,
// names of many lengths and many names of one, random opens in the served
// form and near it are redirected exactly as the rule says. The model has
// no CD-ROM extensions, so every drive but A:, B: and C: is served (every
// letter is tried in ZotDrives).
TEST_F(ZotResident, OpensAreRedirectedExactlyInTheServedForm) {
  static const char kChars[] = "ABCDFGHIJKLMNOPRSTUVWXYZ0123456789";
  auto name = [](uint32_t x, int length) {
    std::string n;
    const int letters = length <= 8 ? length : length - 1;
    for (int i = 0; i < letters; ++i, x /= 34) n += kChars[x % 34];
    if (length > 8) n.insert(n.size() - 3, ".");
    return n;
  };
  struct Set { const char* what; int names; int lengths; } sets[] = {
      {"15 names", 15, 12}, {"400 names of 12 lengths", 400, 12}, {"1500 names of 12", 1500, 1}};
  for (const Set& set : sets) {
    SCOPED_TRACE(set.what);
    bench::Config cfg = DosConfig(5, 0);
    cfg.pitClocksPerInstr = 64;  // short tones
    Bench b(cfg);
    std::mt19937 rng(20261224);
    std::vector<std::string> names;
    std::set<std::string> made;
    for (int i = 0; i < set.names; ++i) {
      const int length = set.lengths == 1 ? 12 : 1 + i % 12;
      if (!made.insert(name(uint32_t(i) * 7919u + 13u, length)).second) continue;
      names.push_back(name(uint32_t(i) * 7919u + 13u, length));
      b.dos().AddFile("C:\\MISSION\\" + names.back(), "x");
    }
    Zot z = Installed(b);  // M01.QMF too
    names.push_back("M01.QMF");
    ASSERT_EQ(z.Word("FileCount"), names.size());
    const std::unordered_set<std::string> kept(names.begin(), names.end());
    const std::string drives = servedpaths::ServedLetters("", 'C');
    static const char* const kHeads[] = {"E:\\MISSION\\", "e:\\mission\\", "E:/MISSION/", "d:\\MiSsIoN/",
                                         "E:\\",          "E:\\CLASSIC\\", "E:\\GAME\\MISSION\\",
                                         "E:\\MISSION\\OLD\\", "E:MISSION\\", "\\MISSION\\", "E:\\\\MISSION\\"};
    int served = 0;
    for (int n = 0; n < 300; ++n) {
      std::string last = names[rng() % names.size()];
      switch (rng() % 8) {
        case 0: last[rng() % last.size()] ^= 0x20; break;                 // a case flipped, or not a letter
        case 1: last += ".X"[rng() % 2]; break;                            // longer, a trailing dot
        case 2: last = char(kChars[rng() % 34]) + last; break;             // inside a longer name
        case 3: last.pop_back(); break;
        case 4: for (char& c : last) if (c >= 'A' && c <= 'Z') c = char(c + 0x20); break;
        default: break;
      }
      const std::string path = (n % 25 == 24 ? "E:\\" + std::string(75, 'Q') : kHeads[rng() % 11] + last);
      const bool want = servedpaths::ServedByRule(path, "MISSION", kept, drives);
      uint16_t psp = 0;
      b.ClearObservations();
      Bench::ClientRun cr = z.Open(path, &psp);
      ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      ASSERT_EQ(b.dos().PeekAsciz(Linear(psp, 0x800)), want ? "C" + path.substr(1) : path);
      ASSERT_EQ(ToneOuts(b.ports()).empty(), !want) << path;
      served += want;
    }
    EXPECT_GT(served, 60);
    EXPECT_LT(served, 240);
  }
}

// ZOT's tone in PIT clocks (one a bench instruction): from its speaker-on
// write to port 61h to its last write there; 0 if it never sounded.
uint64_t ToneClocks(const std::vector<PortAccess>& ports) {
  uint64_t on = 0, off = 0;
  for (const PortAccess& p : ports) {
    if (!p.out || p.port != 0x61) continue;
    if (!on && (p.value & 3) == 3) on = p.instr;
    if (on) off = p.instr;
  }
  return off - on;
}

// Instructions from the start of a redirected open to its tone's speaker-on
// write: the same for every open of the same path.
uint64_t ToneStart(Bench& b, Zot& z) {
  b.ClearObservations();
  const uint64_t start = b.instructions();
  z.Request([](Regs& r) {
    r.set_ax(0x3D00);
    r.set_dx(0x0800);
  }, Asciz("E:\\MISSION\\M01.QMF"), 10'000'000);
  for (const PortAccess& p : b.ports())
    if (p.out && p.port == 0x61 && (p.value & 3) == 3) return p.instr - start;
  return 0;
}

// The tone lasts one BIOS tick length, 65,536 PIT clocks, up to half a
// tick length more, whatever a game has made of timer channel 0 (its rate,
// mode, access, a stray read that leaves its byte pointer on the high
// byte) or of channel 2, with the tick moving, stalled, or coming just
// after the tone starts. Two opens each: the second is a later program's
// that does nothing to the timer.
TEST_F(ZotResident, ToneLastsOneTickLengthWhateverTheTimerRan) {
  auto channel0 = [](uint8_t control, uint32_t reload) {
    return [=](Bench& b) {
      b.pit().Write(0x43, control, b.instructions());
      b.pit().Write(0x40, uint8_t(reload), b.instructions());
      if ((control & 0x30) == 0x30) b.pit().Write(0x40, uint8_t(reload >> 8), b.instructions());
    };
  };
  struct Case {
    const char* name;
    uint64_t tickEvery;  // instructions per IRQ 0, 0 stalled
    std::function<void(Bench&)> game;
    bool tickJustAfterStart = false;
  } cases[] = {
      {"bios, tick stalled", 0, nullptr},
      {"bios, ticking", 65536, nullptr},
      {"bios, a tick just after the tone starts", 0, nullptr, true},
      {"20 per tick, mode 3", 65536, channel0(0x36, 3277)},
      {"8 per tick, mode 2", 8192, channel0(0x34, 8192)},
      {"mode 2, low byte only, reload 200", 200, channel0(0x14, 200)},
      {"mode 2, reload 60", 60, channel0(0x34, 60)},
      {"one single-byte read of port 40h", 65536, [](Bench& b) { b.pit().Read(0x40, b.instructions()); }},
      {"channel 2 left low byte only, mode 0, read once", 65536,
       [](Bench& b) {
         b.pit().Write(0x43, 0x90, b.instructions());
         b.pit().Write(0x42, 0x10, b.instructions());
         b.pit().Read(0x42, b.instructions());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    Zot z = Installed(b);
    const uint64_t toneStart = ToneStart(b, z);
    ASSERT_GT(toneStart, 0u);
    b.SetTickEvery(c.tickEvery);  // IRQ 0 through INT 08h, taken during the wait
    if (c.game) c.game(b);
    for (int open = 0; open < 2; ++open) {
      SCOPED_TRACE(open);
      b.ClearObservations();
      if (c.tickJustAfterStart) b.InjectAtCount(b.instructions() + toneStart + 40, 0x08);
      const uint32_t ticks = b.Ticks();
      Bench::ClientRun cr = z.Request([](Regs& r) {
        r.set_ax(0x3D00);
        r.set_dx(0x0800);
      }, Asciz("E:\\MISSION\\M01.QMF"), 10'000'000);
      ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      EXPECT_FALSE(cr.final.carry());
      EXPECT_FALSE(b.pit().SpeakerOn());
      const uint64_t on = ToneClocks(b.ports());
      if (c.tickJustAfterStart) EXPECT_EQ(b.Ticks(), ticks + 1);
      if (c.tickEvery) EXPECT_GE(b.Ticks() - ticks, on / c.tickEvery) << "IRQ 0 taken during the wait";
      EXPECT_GE(on, 65536u);
      EXPECT_LE(on, 66172u + 400u) << "89 half-waves of 800 Hz, and the poll after the last";
      EXPECT_EQ(std::count_if(b.ports().begin(), b.ports().end(), [](const PortAccess& p) { return p.port == 0x40; }), 0)
          << "channel 0 is the game's";
    }
  }
}

// Another program that changes channel 2 or its gate during the tone (a
// speaker driver in a timer handler) may make it shorter or longer, but
// the wait ends within two tick lengths, also when channel 2 stops.
TEST_F(ZotResident, ToneEndsWhenAnotherProgramTakesChannelTwo) {
  constexpr uint16_t kHandlerSeg = 0x0050;
  constexpr uint8_t kVector = 0x0F;  // IRQ 7
  struct Case {
    const char* name;
    std::vector<uint8_t> handler;  // runs 20,000 clocks into the tone, then IRET
  } cases[] = {
      {"gate dropped", {0xE4, 0x61, 0x24, 0xFE, 0xE6, 0x61}},                       // in al,61h; and al,FEh; out 61h,al
      {"control word, no count: the count stands still", {0xB0, 0xB6, 0xE6, 0x43}},  // mov al,B6h; out 43h,al
      {"its own lower note", {0xB0, 0xB6, 0xE6, 0x43, 0xB0, 0xA0, 0xE6, 0x42, 0xB0, 0x0F, 0xE6, 0x42}},
      {"its own higher note", {0xB0, 0xB6, 0xE6, 0x43, 0xB0, 0xF4, 0xE6, 0x42, 0xB0, 0x01, 0xE6, 0x42}},
      {"rate generator", {0xB0, 0xB4, 0xE6, 0x43, 0xB0, 0xE8, 0xE6, 0x42, 0xB0, 0x03, 0xE6, 0x42}},
      {"one single-byte read of port 42h", {0xE4, 0x42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    Zot z = Installed(b);
    const uint64_t toneStart = ToneStart(b, z);
    // push ax; the handler; pop ax; iret
    std::vector<uint8_t> code(c.handler.size() + 3);
    code.front() = 0x50;
    std::copy(c.handler.begin(), c.handler.end(), code.begin() + 1);
    code[code.size() - 2] = 0x58;
    code.back() = 0xCF;
    b.dos().PokeBytes(Linear(kHandlerSeg, 0), code);
    b.dos().SetVector(kVector, {0, kHandlerSeg});
    b.ClearObservations();
    b.InjectAtCount(b.instructions() + toneStart + 20'000, kVector);
    Bench::ClientRun cr = z.Request([](Regs& r) {
      r.set_ax(0x3D00);
      r.set_dx(0x0800);
    }, Asciz("E:\\MISSION\\M01.QMF"), 10'000'000);
    ASSERT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
    EXPECT_EQ(b.pit().port61() & 3, 0) << "gate and speaker off";
    const uint64_t on = ToneClocks(b.ports());
    EXPECT_GT(on, 20'000u) << "the handler ran during the tone";
    EXPECT_LE(on, 2u * 65536u);
  }
}

TEST_F(ZotResident, RefusedKeepLeavesNothingBehind) {
  Bench b;
  b.dos().AddFile("C:\\MISSION\\M01.QMF", "mission");
  b.dos().RefuseKeep();
  const FarPtr before = b.dos().Vector(0x21);
  std::vector<dosmodel::Mcb> chain = b.dos().Chain();
  Zot z = Install(b, map, image);
  ASSERT_EQ(z.install.stop, Stop::Exited) << z.install.error;
  EXPECT_EQ(z.install.code, 255);
  EXPECT_EQ(b.dos().Vector(0x21), before);
  for (const dosmodel::Mcb& m : b.dos().FullChain()) {
    EXPECT_NE(m.owner, z.seg) << std::hex << m.seg;
  }
  EXPECT_EQ(b.dos().Functions().back(), 0x4C);

  Bench::ClientRun cr = z.Request([](Regs& r) { r.set_ax(0x3000); });
  ASSERT_EQ(cr.arrivals.size(), 1u);
  const IntEvent* e = FirstInt(cr.interrupts, 0x21);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(cr.arrivals[0].instr, e->instr) << "straight to DOS";
}

// What stays resident is the code, the data, the private stack and the name
// index: a further name costs its own bytes and its part of the filter and
// buckets, no more than its length + 6.
TEST_F(ZotResident, ResidentSizeFollowsTheNamesKept) {
  auto kept = [&](const std::vector<std::string>& names) {
    Bench b;
    for (const std::string& n : names) b.dos().AddFile("C:\\MISSION\\" + n, "x");
    Zot z = Install(b, map, image);
    EXPECT_EQ(z.install.stop, Stop::Kept) << z.install.error;
    EXPECT_EQ(z.Word("FileCount"), names.size());
    return uint32_t(z.install.paragraphs) * 16;
  };
  auto longNames = [](int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MISS%04d.QMF", i);
      v.push_back(name);
    }
    return v;
  };
  const uint32_t four = kept({"M01.QMF", "M02.QMF", "M01.BRF", "M02.BRF"});
  const uint32_t fourLong = kept(longNames(4));
  const uint32_t one = kept(longNames(1)), twenty = kept(longNames(20)), hundred = kept(longNames(100));
  const uint32_t five = kept(longNames(500)), thousand = kept(longNames(1000));
  EXPECT_LE(four, 160u * 16);
  EXPECT_LE(fourLong, 160u * 16);
  EXPECT_LE(twenty, 178u * 16);
  // Rounding to a paragraph aside, every further name of 12 characters
  // costs at most 14 bytes, and at least its bytes.
  const struct { uint32_t from, to, names; } steps[] = {
      {one, twenty, 19}, {twenty, hundred, 80}, {hundred, five, 400}, {five, thousand, 500}, {twenty, thousand, 980}};
  for (const auto& s : steps) {
    EXPECT_LE(s.to - s.from, s.names * 14 + 15) << s.names << " names more";
    EXPECT_GE(s.to - s.from, s.names * 12 - 15) << s.names << " names more";
  }
}

// With little memory DOS has no block for the index: it takes its bytes
// from the store's free room, and names are given up from the last until
// it fits with the warning's count beside it. Whatever the count says is
// kept is served, the first name left out is not, and the names of both
// lengths of a set are served alike. The blocks step a paragraph at a time
// across the sizes where the room left beside the index is a few bytes.
TEST_F(ZotResident, LowMemoryInstallServesEveryNameItCounts) {
  auto names = [](bool twoLengths) {
    std::vector<std::string> v;
    char n[16];
    for (int i = 0; i < 3000; ++i) {
      std::snprintf(n, sizeof n, twoLengths && i % 2 ? "B%03d" : "M%04d.QMF", twoLengths ? i / 2 : i);
      v.push_back(n);
    }
    return v;
  };
  struct Case { uint16_t block; bool twoLengths; };
  std::vector<Case> cases = {{0x0C00, false}, {0x1100, false}, {0x0C00, true}, {0x1100, true}};
  for (uint16_t p = 0x0D00; p < 0x0D0C; ++p) cases.push_back({p, p % 2 == 1});
  std::set<uint16_t> keptCounts;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.block << "h paragraphs" << (c.twoLengths ? ", two lengths" : ""));
    Config cfg = DosConfig(5, 0);
    cfg.dos.topOfMemory = TopOfMemoryFor(image, c.block);
    cfg.pitClocksPerInstr = 64;  // short tones
    Bench b(cfg);
    const std::vector<std::string> all = names(c.twoLengths);
    for (const std::string& n : all) b.dos().AddFile("C:\\MISSION\\" + n, "x");
    Zot z = Install(b, map, image);
    ASSERT_EQ(z.install.stop, Stop::Kept) << StopName(z.install.stop) << " " << z.install.error;
    const uint16_t kept = z.Word("FileCount");
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, all.size());
    keptCounts.insert(kept);
    EXPECT_NE(b.dos().Stdout().find("Warning -> only " + std::to_string(kept) + " names kept"), std::string::npos)
        << b.dos().Stdout();
    auto served = [&](const std::string& n) {
      uint16_t psp = 0;
      b.ClearObservations();
      Bench::ClientRun cr = z.Open("E:\\MISSION\\" + n, &psp);
      EXPECT_EQ(cr.result.stop, Stop::Returned) << cr.result.error;
      const bool toned = !ToneOuts(b.ports()).empty();
      EXPECT_EQ(b.dos().Peek8(Linear(psp, 0x800)) == 'C', toned) << n;
      return toned;
    };
    // Every kept name for the first sets of two lengths, every seventh in
    // the sweep's, a few for the others.
    std::vector<size_t> open = {0, 1, size_t(kept / 2), size_t(kept - 2), size_t(kept - 1)};
    if (c.twoLengths)
      for (size_t k = 0; k < kept; k += c.block < 0x0D00 ? 1 : 7) open.push_back(k);
    for (size_t k : open) ASSERT_TRUE(served(all[k])) << "kept name " << k + 1 << " of " << kept << ": " << all[k];
    EXPECT_FALSE(served(all[kept])) << "the first name left out: " << all[kept];
  }
  EXPECT_GE(keptCounts.size(), 6u) << "the sweep should cross several cut points";
}

class ZotRemoval : public ZotResident {
 protected:
  // Runs ZOT.COM /U; returns its PSP.
  uint16_t Remove(Bench& b, RunResult* res) {
    b.ClearObservations();
    dosmodel::LoadOptions opt;
    opt.programPath = "C:\\ZOT.COM";
    Regs r = b.LoadCom(image, " /U", opt);
    *res = b.Run(50'000'000);
    return r.cs;
  }
  static bool EndsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  }
};

TEST_F(ZotRemoval, RemovesAnUncoveredCopy) {
  Bench b;
  Zot z = Installed(b);
  RunResult res;
  Remove(b, &res);
  ASSERT_EQ(res.stop, Stop::Exited) << res.error;
  EXPECT_TRUE(EndsWith(b.dos().Stdout(), "ZOT removed\r\n")) << b.dos().Stdout();
  EXPECT_EQ(b.dos().Vector(0x21), b.dos().DosEntry());
  for (const dosmodel::Mcb& m : b.dos().FullChain()) EXPECT_NE(m.owner, z.seg) << std::hex << m.seg;
  const std::vector<dosmodel::Mcb> chain = b.dos().FullChain();
  auto ownerOf = [&](uint16_t data) {
    for (const dosmodel::Mcb& m : chain)
      if (data > m.seg && data <= m.seg + m.size) return m.owner;
    return uint16_t(0xFFFF);
  };
  EXPECT_EQ(ownerOf(z.env), 0);
  EXPECT_EQ(ownerOf(z.seg), 0);
}

TEST_F(ZotRemoval, CoveredCopyStaysWholly) {
  Bench b;
  Zot z = Installed(b);
  // A later hook: 0000:0510 jmp far to ZOT's entry.
  const uint16_t entry = z.Word("Hook", HB_ENTRY_OFFSET);
  ASSERT_EQ(z.Word("Hook", HB_ENTRY_SEGMENT), z.seg);
  b.dos().PokeBytes(0x510, {0xEA, uint8_t(entry), uint8_t(entry >> 8), uint8_t(z.seg), uint8_t(z.seg >> 8)});
  b.dos().SetVector(0x21, {0x0510, 0});
  std::vector<uint8_t> ivt(b.mem(), b.mem() + 0x400);
  const uint32_t lo = Linear(z.seg, 0), hi = lo + uint32_t(z.install.paragraphs) * 16;
  std::vector<uint8_t> image0(b.mem() + lo, b.mem() + hi);

  RunResult res;
  Remove(b, &res);
  ASSERT_EQ(res.stop, Stop::Exited) << res.error;
  EXPECT_TRUE(EndsWith(b.dos().Stdout(), "Unable to remove ZOT.  Re-boot now!\r\n")) << b.dos().Stdout();
  EXPECT_EQ(res.code, 2) << "still in memory";
  EXPECT_TRUE(std::equal(ivt.begin(), ivt.end(), b.mem())) << "vector table written";

  // The remover's own requests pass through the copy's gate and are
  // captured: the saved registers, the mark, the saved ESP and the private
  // stack change with each. Nothing else of the copy may.
  std::vector<std::pair<uint32_t, uint32_t>> live = {
      {map.Offset("Hook"), map.Offset("Hook") + HB_BUSY},
      {map.Offset("ResidentMark"), map.Offset("ResidentMark") + 2},
      {map.Offset("ResidentStackBottom"), map.Offset("ResidentStackTop")},
  };
  if (auto e = map.Find("SavedCallerEsp")) live.push_back({*e, *e + 4});
  for (uint32_t i = 0; i < image0.size(); ++i) {
    bool skip = false;
    for (auto [a, e] : live) skip |= i >= a && i < e;
    if (!skip) EXPECT_EQ(b.mem()[lo + i], image0[i]) << "ZOT's memory changed at offset " << std::hex << i;
  }
}

// A refused free leaves the half-released copy findable: a later /U tries
// again and removes it, and the one after that finds nothing.
TEST_F(ZotRemoval, RefusedFreeRestoresTheCurrentProcessAndALaterRemovalRetries) {
  Bench b;
  Zot z = Installed(b);
  b.dos().FailFreeOf(z.seg);  // the program block, its one block
  RunResult res;
  const uint16_t remover = Remove(b, &res);
  ASSERT_EQ(res.stop, Stop::Exited) << res.error;
  EXPECT_TRUE(EndsWith(b.dos().Stdout(), "Unable to remove ZOT.  Re-boot now!\r\n")) << b.dos().Stdout();
  EXPECT_EQ(res.code, 2) << "still in memory";
  const auto& calls = b.dos().Calls();
  bool freed = false;
  for (const dosmodel::CallRecord& c : calls)
    if ((c.ax >> 8) == 0x49 && c.es == z.seg) freed = true;
  EXPECT_TRUE(freed);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().ax >> 8, 0x4C);
  EXPECT_EQ(calls.back().psp, remover) << "current process at the exit";

  b.dos().ClearFreeFailures();
  Remove(b, &res);
  ASSERT_EQ(res.stop, Stop::Exited) << res.error;
  EXPECT_TRUE(EndsWith(b.dos().Stdout(), "ZOT removed\r\n")) << b.dos().Stdout();
  EXPECT_EQ(res.code, 0);
  for (const dosmodel::Mcb& m : b.dos().FullChain()) EXPECT_NE(m.owner, z.seg) << std::hex << m.seg;
  Remove(b, &res);
  EXPECT_TRUE(EndsWith(b.dos().Stdout(), "ZOT not installed\r\n")) << b.dos().Stdout();
  EXPECT_EQ(res.code, 0) << "nothing resident, as asked";
}

}  // namespace
