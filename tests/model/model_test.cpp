// Tests of the DOS model itself: the parts the bench and the host tests
// lean on and that are easy to get subtly wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos_model.h"

using namespace dosmodel;

namespace {

// Runs the model through the same INT 21h register interface a program uses and checks registers,
// memory image and MCB chain afterwards. The fixture owns the image and the model built over it,
// so each test starts from a freshly booted machine. Tests prepare files or blocks with host-side
// methods, issue requests through Call, which leaves the Outcome in `last`, and read results back
// with the Peek methods. Within a test the steps build on one another: open handles, the DTA, the
// current PSP and the chain carry over between calls.
class Model : public ::testing::Test {
 protected:
  explicit Model(Config cfg = {}) : mem(kMemSize), dos(mem.data(), cfg) {}

  // Scratch data for call arguments, in the shell's PSP block.
  static constexpr uint16_t kScratch = 0x0800;
  // Stays the same when LoadCom or SetCurrentPsp changes the current process, so arguments do not
  // land in the program under test.
  uint16_t ScratchSeg() const { return dos.ShellPsp(); }

  // Issues one request with DS and ES on the scratch segment. A non-empty `asciz` is stored at
  // DS:0800 with its NUL and DX points to it. Entries in `set` are applied afterwards, so an
  // explicit "dx" wins over the string. Only bx, cx, dx, es and ds are recognised.
  Regs Call(uint16_t ax, std::initializer_list<std::pair<const char*, uint16_t>> set = {},
            const std::string& asciz = "") {
    Regs r;
    r.eax = ax;
    r.ds = r.es = ScratchSeg();
    if (!asciz.empty()) {
      dos.PokeString(Linear(ScratchSeg(), kScratch), asciz);
      dos.Poke8(Linear(ScratchSeg(), uint16_t(kScratch + asciz.size())), 0);
      r.edx = kScratch;
    }
    for (auto& [name, v] : set) {
      // The conversion makes the comparisons below look at characters; comparing the const char*
      // values would compare addresses.
      std::string n = name;
      if (n == "bx") r.ebx = v;
      if (n == "cx") r.ecx = v;
      if (n == "dx") r.edx = v;
      if (n == "es") r.es = v;
      if (n == "ds") r.ds = v;
    }
    last = dos.Int21(r);
    return r;
  }

  // All names find first/next yields for a pattern and mask.
  std::vector<std::string> Find(const std::string& pattern, uint16_t mask, uint16_t* err = nullptr) {
    // Collects names until carry ends the search. The search position is kept in the DTA, so the
    // 4Fh calls need no pattern. `err` gets AX of the call that failed: 4Eh if nothing matched,
    // otherwise the last 4Fh.
    std::vector<std::string> names;
    const uint32_t dta = dos.Dta().linear();
    Regs r = Call(0x4E00, {{"cx", mask}}, pattern);
    while (!r.carry()) {
      // 13 bytes hold the longest 8.3 name: 8 + dot + 3 + NUL.
      names.push_back(dos.PeekAsciz(dta + kDtaName, 13));
      r = Call(0x4F00);
    }
    if (err) *err = r.ax();
    return names;
  }

  // Must stay declared before `dos`: the model takes mem.data() in its constructor and needs the
  // buffer until it is destroyed.
  std::vector<uint8_t> mem;
  DosModel dos;
  Outcome last;
};

// Hidden (02h), system (04h) and directory (10h) entries appear only when the mask has their bit,
// while read-only and archive do not filter: RO.TXT is found with mask 0. Mask 08h alone yields
// just the volume label, so TOP.TXT is absent there.
TEST_F(Model, FindFirstNextHonoursAttributeMaskAndWildcards) {
  dos.SetVolumeLabel('C', "ZOTDISK");
  dos.AddFile("C:\\MISSION\\ALPHA.TXT", "a");
  dos.AddFile("C:\\MISSION\\RO.TXT", "r", 0x01);
  dos.AddFile("C:\\MISSION\\HID.TXT", "h", 0x02);
  dos.AddFile("C:\\MISSION\\SYS.BIN", "s", 0x04);
  dos.AddFile("C:\\MISSION\\NOEXT", "n", 0x00);
  dos.AddDir("C:\\MISSION\\SUB");
  dos.AddFile("C:\\TOP.TXT", "t");

  using V = std::vector<std::string>;
  // Order counts, because whole vectors are compared: entries come in creation order, after "."
  // and ".." in a subdirectory. MISSION precedes TOP.TXT since the first AddFile created it as a
  // parent. Patterns without a drive letter rely on the default current drive, C:.
  struct Case { const char* pattern; uint16_t mask; V want; } cases[] = {
      {"C:\\MISSION\\*.*", 0x00, {"ALPHA.TXT", "RO.TXT", "NOEXT"}},
      {"c:\\mission\\*.*", 0x02, {"ALPHA.TXT", "RO.TXT", "HID.TXT", "NOEXT"}},
      {"C:\\MISSION\\*.*", 0x06, {"ALPHA.TXT", "RO.TXT", "HID.TXT", "SYS.BIN", "NOEXT"}},
      {"C:\\MISSION\\*.*", 0x10, {".", "..", "ALPHA.TXT", "RO.TXT", "NOEXT", "SUB"}},
      {"C:\\MISSION\\*.*", 0x08, {}},  // no label in a subdirectory
      {"C:\\*.*", 0x08, {"ZOTDISK"}},
      {"C:\\*.*", 0x00, {"TOP.TXT"}},
      {"C:\\*.*", 0x3F, {"ZOTDISK", "MISSION", "TOP.TXT"}},
      {"C:\\MISSION\\?O.TXT", 0x00, {"RO.TXT"}},
      {"C:\\MISSION\\*.TXT", 0x02, {"ALPHA.TXT", "RO.TXT", "HID.TXT"}},
      {"C:\\MISSION\\ALPHA.TXTS", 0x00, {"ALPHA.TXT"}},  // DOS truncates to 8.3
      {"\\MISSION\\A*", 0x00, {}},                          // no extension: NOEXT-like only
      {"/MISSION/N*", 0x00, {"NOEXT"}},
  };
  for (const Case& c : cases) {
    uint16_t err = 0;
    EXPECT_EQ(Find(c.pattern, c.mask, &err), c.want) << c.pattern << " mask " << c.mask;
    // An existing directory ends with 12h (no more files) even when nothing matched; a missing
    // directory or drive, below, gives 3 instead.
    EXPECT_EQ(err, 0x12) << c.pattern;
  }

  uint16_t err = 0;
  EXPECT_TRUE(Find("C:\\NOWHERE\\*.*", 0, &err).empty());
  EXPECT_EQ(err, 3);
  EXPECT_TRUE(Find("Q:\\*.*", 0, &err).empty());
  EXPECT_EQ(err, 3);

  // The found name is zero-terminated even after a longer one; size is set.
  Find("C:\\MISSION\\ALPHA.TXT", 0);
  Find("C:\\MISSION\\RO.TXT", 0);
  const uint32_t dta = dos.Dta().linear();
  // RO.TXT fills bytes 0 to 5. Byte 6 held the first T of the extension in ALPHA.TXT, so a missing
  // terminator would show here.
  EXPECT_EQ(dos.Peek8(dta + kDtaName + 6), 0);
  EXPECT_EQ(dos.Peek32(dta + kDtaSize), 1u);
  EXPECT_EQ(dos.Peek8(dta + kDtaAttr), 0x01);

  // Two searches interleave when each has its own DTA.
  Regs r = Call(0x1A00, {{"dx", 0x0900}});
  const uint32_t dtaA = dos.Dta().linear();
  Call(0x4E00, {{"cx", 0}}, "C:\\MISSION\\*.*");
  Call(0x1A00, {{"dx", 0x0A00}});
  const uint32_t dtaB = dos.Dta().linear();
  Call(0x4E00, {{"cx", 0}}, "C:\\*.*");
  Call(0x1A00, {{"dx", 0x0900}});
  // Back on the first DTA, the search resumes after ALPHA.TXT and gives RO.TXT, although the root
  // search ran in between.
  r = Call(0x4F00);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(dos.PeekAsciz(dtaA + kDtaName), "RO.TXT");
  EXPECT_EQ(dos.PeekAsciz(dtaB + kDtaName), "TOP.TXT");
}

TEST_F(Model, OpenReadCloseAndWrite) {
  dos.AddFile("C:\\MISSION\\DATA.BIN", std::vector<uint8_t>{1, 2, 3, 4, 5});
  Regs r = Call(0x3D00, {}, "c:\\Mission\\data.bin");
  ASSERT_FALSE(r.carry());
  const uint16_t h = r.ax();
  r = Call(0x3F00, {{"bx", h}, {"cx", 3}, {"dx", 0x0900}});
  EXPECT_EQ(r.ax(), 3);
  // Asks for 9 bytes with 2 of 5 left, so AX reports a short read of 2. The buffer continues at
  // 0903h, which puts bytes 1 to 5 side by side at 0900h to 0904h.
  r = Call(0x3F00, {{"bx", h}, {"cx", 9}, {"dx", 0x0903}});
  EXPECT_EQ(r.ax(), 2);
  EXPECT_EQ(dos.Peek32(Linear(ScratchSeg(), 0x0900)), 0x04030201u);
  EXPECT_EQ(dos.Peek8(Linear(ScratchSeg(), 0x0904)), 5);
  EXPECT_FALSE(Call(0x3E00, {{"bx", h}}).carry());
  r = Call(0x3E00, {{"bx", h}});
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 6);

  // Error 2 is a missing file in an existing directory, 3 a missing directory or drive, 5 an
  // attempt to open a directory.
  struct { const char* path; uint16_t err; } bad[] = {
      {"C:\\MISSION\\NONE.BIN", 2}, {"C:\\NODIR\\DATA.BIN", 3}, {"C:\\MISSION", 5}, {"X:\\A", 3}};
  for (auto& b : bad) {
    r = Call(0x3D00, {}, b.path);
    EXPECT_TRUE(r.carry()) << b.path;
    EXPECT_EQ(r.ax(), b.err) << b.path;
  }

  dos.PokeString(Linear(ScratchSeg(), 0x0900), "hi\r\n");
  // Handle 1 is standard output and needs no open; the model captures what is written to it.
  r = Call(0x4000, {{"bx", 1}, {"cx", 4}, {"dx", 0x0900}});
  EXPECT_EQ(r.ax(), 4);
  EXPECT_EQ(dos.Stdout(), "hi\r\n");
}

TEST_F(Model, ChainAfterLoadKeepExitAndFree) {
  const std::vector<uint8_t> image(0x300, 0x90);
  Regs init = dos.LoadCom(image, " /X", {"C:\\ZOT.COM", {"A=1"}});
  const uint16_t psp = init.cs;
  EXPECT_EQ(init.ds, psp);
  EXPECT_EQ(init.ss, psp);
  EXPECT_EQ(init.ip, 0x100);
  // The zero word at the top of the stack lets a near RET jump to PSP:0000, where the bytes CD 20
  // are INT 20h.
  EXPECT_EQ(init.sp(), 0xFFFE);
  EXPECT_EQ(dos.Peek16(Linear(psp, 0xFFFE)), 0);
  EXPECT_EQ(dos.Peek16(Linear(psp, 0)), 0x20CD);
  EXPECT_EQ(dos.Peek16(Linear(psp, 2)), dos.config().topOfMemory);
  // The count covers " /X" but not the carriage return that follows it.
  EXPECT_EQ(dos.Peek8(Linear(psp, 0x80)), 3);
  EXPECT_EQ(dos.PeekAsciz(Linear(psp, 0x81), 4), " /X\r");
  EXPECT_EQ(dos.Peek8(Linear(psp, 0x100)), 0x90);
  EXPECT_EQ(dos.CurrentPsp(), psp);
  EXPECT_EQ(dos.Peek16(Linear(psp, 0x16)), dos.ShellPsp());

  // shell, environment, program to the top of memory
  std::vector<Mcb> c = dos.Chain();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].owner, dos.ShellPsp());
  const uint16_t env = dos.Peek16(Linear(psp, 0x2C));
  EXPECT_EQ(c[1].data(), env);
  EXPECT_EQ(c[1].owner, psp);
  EXPECT_EQ(dos.PeekAsciz(Linear(env, 0)), "A=1");
  EXPECT_EQ(c[2].data(), psp);
  EXPECT_EQ(c[2].sig, 'Z');
  EXPECT_EQ(c[2].name, "ZOT");
  EXPECT_EQ(c[2].next(), dos.config().topOfMemory);

  // Shrink, then keep 0x40 paragraphs resident.
  Regs r = Call(0x4A00, {{"es", psp}, {"bx", 0x80}});
  EXPECT_FALSE(r.carry());
  r = Call(0x4A00, {{"es", psp}, {"bx", 0xF000}});
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 8);
  // A failed resize returns the largest possible size in BX. A block with data at psp that reaches
  // the top of memory has topOfMemory - psp paragraphs.
  EXPECT_EQ(r.bx(), dos.config().topOfMemory - psp);  // all that follows is free
  r = Call(0x3100, {{"dx", 0x40}});
  EXPECT_EQ(last.kind, Outcome::Kind::Keep);
  EXPECT_EQ(last.paragraphs, 0x40);
  EXPECT_EQ(dos.CurrentPsp(), dos.ShellPsp());
  c = dos.Chain();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[1].owner, psp);  // environment stays with a resident program
  EXPECT_EQ(c[2].owner, psp);
  EXPECT_EQ(c[2].size, 0x40);
  EXPECT_EQ(c[3].owner, kOwnerFree);
  EXPECT_EQ(c[3].sig, 'Z');
  // AH = 3 marks termination by staying resident; AL is the exit code 0.
  EXPECT_EQ(Call(0x4D00).ax(), 0x0300);

  // A second program loads above the resident one; its exit frees its blocks.
  Regs second = dos.LoadCom(image, "");
  EXPECT_GT(second.cs, psp);
  r = Call(0x4800, {{"bx", 0x10}});  // the program holds all free memory
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 8);
  EXPECT_EQ(r.bx(), 0);
  // Shrinking first releases memory; without it the allocation on the next line would fail like
  // the one above.
  r = Call(0x4A00, {{"es", second.cs}, {"bx", 0x100}});
  const uint16_t extra = Call(0x4800, {{"bx", 0x10}}).ax();
  EXPECT_EQ(dos.ReadMcb(uint16_t(extra - 1)).owner, second.cs);
  Call(0x4C07);
  EXPECT_EQ(last.kind, Outcome::Kind::Exit);
  EXPECT_EQ(last.code, 7);
  // Exit must release the environment, the program and the extra block, all owned by second.cs.
  for (const Mcb& m : dos.Chain()) EXPECT_NE(m.owner, second.cs);
  EXPECT_EQ(dos.Chain()[2].owner, psp);

  // Free: a forced failure, a block that is no block, a good one.
  const uint16_t env2 = dos.Peek16(Linear(psp, 0x2C));
  dos.FailFreeOf(env2);
  r = Call(0x4900, {{"es", env2}});
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 9);
  EXPECT_EQ(dos.ReadMcb(uint16_t(env2 - 1)).owner, psp);
  dos.ClearFreeFailures();
  // The paragraph before psp + 3 lies inside the PSP and is no MCB, so the address is rejected
  // with error 9.
  r = Call(0x4900, {{"es", uint16_t(psp + 3)}});
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 9);
  r = Call(0x4900, {{"es", env2}});
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(dos.ReadMcb(uint16_t(env2 - 1)).owner, kOwnerFree);
}

TEST_F(Model, HandBuiltChainAndListOfLists) {
  std::vector<uint16_t> s = dos.PlaceBlocks({{8, 0x20, "SC"}, {0x1234, 0x10, "TSR"}, {0, 0x05}});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], dos.FirstMcb() + 1);
  // 20h paragraphs of data plus one for the next MCB.
  EXPECT_EQ(s[1], s[0] + 0x21);
  Regs r = Call(0x5200);
  EXPECT_EQ(dos.Peek16(Linear(r.es, uint16_t(r.bx() - 2))), dos.FirstMcb());
  std::vector<Mcb> c = dos.Chain();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[1].owner, 0x1234);
  EXPECT_EQ(c[1].name, "TSR");
  EXPECT_EQ(c[3].sig, 'Z');
  // A first-fit allocation of the hand-made free block, then an unknown call.
  dos.SetCurrentPsp(0x4321);
  // The free block s[2] lies below the free remainder, so first fit picks it. The owner recorded
  // is simply the current PSP, here a made-up 4321h.
  EXPECT_EQ(Call(0x4800, {{"bx", 5}}).ax(), s[2]);
  EXPECT_EQ(dos.ReadMcb(uint16_t(s[2] - 1)).owner, 0x4321);
  r = Call(0x6C00);
  EXPECT_TRUE(r.carry());
  EXPECT_FALSE(dos.Calls().back().known);
  EXPECT_EQ(dos.Log().size(), 1u);
}

class UmbModel : public Model {
 protected:
  // Static because it runs before the base class, and with it the model, is constructed.
  static Config WithUmb() {
    Config c;
    c.umbs = {{0xC800, 0x0800}, {0xD800, 0x0400}};
    return c;
  }
  UmbModel() : Model(WithUmb()) {}
};

TEST_F(UmbModel, UpperMemoryIsChainedOnlyWhileLinked) {
  EXPECT_EQ(Call(0x5802).al(), 0);
  std::vector<Mcb> c = dos.Chain();
  EXPECT_EQ(c.back().sig, 'Z');
  EXPECT_EQ(c.back().next(), 0x9FFF);
  for (const Mcb& m : c) EXPECT_LT(m.seg, 0xA000);

  // High-first allocation stays low while unlinked.
  Call(0x5801, {{"bx", 0x80}});
  // Strategy 80h tries upper memory first, then falls back to conventional memory.
  uint16_t seg = Call(0x4800, {{"bx", 0x10}}).ax();
  EXPECT_LT(seg, 0xA000);

  EXPECT_FALSE(Call(0x5803, {{"bx", 1}}).carry());
  EXPECT_EQ(Call(0x5802).al(), 1);
  c = dos.Chain();
  std::vector<uint16_t> upper;
  for (const Mcb& m : c)
    if (m.seg >= 0x9FFF) upper.push_back(m.seg);
  // 9FFFh is the DOS-owned MCB bridging the gap to C800h, which is why conventional memory ends
  // one paragraph early. The first region spans C800h to CFFFh, and its last paragraph, CFFFh,
  // holds the bridge to D800h.
  EXPECT_EQ(upper, (std::vector<uint16_t>{0x9FFF, 0xC800, 0xCFFF, 0xD800}));
  EXPECT_EQ(dos.ReadMcb(0x9FFF).owner, kOwnerDos);
  EXPECT_EQ(c.back().sig, 'Z');
  EXPECT_EQ(c.back().seg, 0xD800);
  EXPECT_EQ(dos.ReadMcb(0x9FFF).next(), 0xC800);
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    EXPECT_EQ(c[i].sig, 'M');
    EXPECT_EQ(c[i].next(), c[i + 1].seg);
  }

  seg = Call(0x4800, {{"bx", 0x10}}).ax();
  // The strategy set earlier is still in force; only the link changed, so the block now starts
  // right after the MCB at C800h.
  EXPECT_EQ(seg, 0xC801);

  EXPECT_FALSE(Call(0x5803, {{"bx", 0}}).carry());
  EXPECT_EQ(dos.Chain().back().next(), 0x9FFF);
  // Unlinking hides upper memory from a walking program, but its blocks remain and FullChain still
  // reaches them.
  EXPECT_EQ(dos.FullChain().back().seg, 0xD800);
}

TEST_F(Model, CriticalErrorFlagLocationByVersion) {
  // The default version is 5.0, so the flag sits just below InDOS; 3.0 has no known address until
  // a candidate is planted.
  EXPECT_EQ(dos.CritErrAddress(), (FarPtr{uint16_t(dos.InDosAddress().off - 1), dos.DosSegment()}));
  dos.SetVersion(3, 0);
  EXPECT_EQ(dos.CritErrAddress(), FarPtr{});
  dos.PlantCritErrCandidate(0x0A00, 0x0B21);
  EXPECT_EQ(dos.Peek8(Linear(dos.DosSegment(), 0x0A07)), 0xCD);
  EXPECT_EQ(dos.Peek16(Linear(dos.DosSegment(), 0x0A02)), 0x0B21);
  EXPECT_EQ(dos.CritErrAddress(), (FarPtr{0x0B21, dos.DosSegment()}));
  Regs r = Call(0x3000);
  // AL holds the major version and AH the minor, so 3.0 reads as 0003h.
  EXPECT_EQ(r.ax(), 0x0003);
  r = Call(0x3400);
  EXPECT_EQ(r.es, dos.DosSegment());
  EXPECT_EQ(r.bx(), dos.config().inDosOffset);
}

}  // namespace

// INT 2Fh: a bare IRET unless the CD-ROM extensions are configured; then
// the count and first drive, a signature for every drive asked of and AX
// nonzero only for a CD, the drive list, and nothing else answered.
TEST(MultiplexModel, CdromExtensionsAnswerOnlyWhenPresent) {
  std::vector<uint8_t> mem(kMemSize);
  struct Case {
    const char* name;
    bool present;
    std::vector<uint8_t> cds;
  } cases[] = {{"absent", false, {4}}, {"no CD", true, {}}, {"G: and D:", true, {6, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg;
    cfg.cdromExtensions = c.present;
    cfg.cdromDrives = c.cds;
    DosModel dos(mem.data(), cfg);
    EXPECT_EQ(dos.Vector(0x2F), dos.DefaultVector(0x2F));
    auto ask = [&](uint16_t ax, uint16_t bx, uint16_t cx) {
      Regs r;
      r.eax = 0x12340000u | ax;
      r.ebx = 0x56780000u | bx;
      r.ecx = 0x9ABC0000u | cx;
      r.es = 0x2000;
      const Regs in = r;
      const bool answered = dos.Int2F(r);
      EXPECT_EQ(r.eax >> 16, in.eax >> 16);
      EXPECT_EQ(r.ebx >> 16, in.ebx >> 16);
      EXPECT_EQ(r.ecx >> 16, in.ecx >> 16);
      EXPECT_EQ(r.edx, in.edx);
      EXPECT_EQ(r.es, in.es);
      if (!answered) {
        EXPECT_EQ(r.eax, in.eax);
        EXPECT_EQ(r.ebx, in.ebx);
        EXPECT_EQ(r.ecx, in.ecx);
      }
      return r;
    };
    Regs r = ask(0x1500, 0, 0x7777);
    EXPECT_EQ(r.bx(), c.present ? c.cds.size() : 0u);
    EXPECT_EQ(r.cx(), c.present && !c.cds.empty() ? 3 : 0x7777);
    for (uint16_t drive : {0, 2, 3, 4, 6, 25, 26}) {
      r = ask(0x150B, 0, drive);
      const bool cd = c.present && (drive == 3 || drive == 6) && !c.cds.empty();
      EXPECT_EQ(r.ax() != 0, c.present ? cd : true) << drive;
      EXPECT_EQ(r.bx(), c.present ? kCdromSignature : 0) << drive;
    }
    std::fill(mem.begin() + Linear(0x2000, 0x10), mem.begin() + Linear(0x2000, 0x14), 0xEE);
    ask(0x150D, 0x10, 0);
    const std::vector<uint8_t> list(mem.begin() + Linear(0x2000, 0x10), mem.begin() + Linear(0x2000, 0x13));
    EXPECT_EQ(list, c.present && !c.cds.empty() ? std::vector<uint8_t>({3, 6, 0xEE})
                                                : std::vector<uint8_t>({0xEE, 0xEE, 0xEE}));
    r = ask(0x1100, 0, 0);  // the network redirector's check: not the extensions'
    EXPECT_EQ(r.ax(), 0x1100);
    const auto& calls = dos.MultiplexCalls();
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0].ax, 0x1500);
    EXPECT_EQ(calls[0].bxOut, c.present ? c.cds.size() : 0u);
    EXPECT_EQ(calls[0].answered, c.present);
    EXPECT_FALSE(calls.back().answered);
    dos.ClearObservations();
    EXPECT_TRUE(dos.MultiplexCalls().empty());
  }
}

// The chain's other handlers on AH=15h, ahead of the extensions (CDs at D:
// and G:): another program's 1500h answer, 150Bh never answered, 1500h's
// first letter past the CD, DF left set; other calls keep DF as it came.
TEST(MultiplexModel, TheChainAnswersAsOtherProgramsDo) {
  std::vector<uint8_t> mem(kMemSize);
  struct Case {
    const char* name;
    bool other1500, drop150B;
    uint8_t past;
    bool direction;
    uint16_t ax1500, bx1500, cx1500;  // 1500h's answer, asked with BX 0, CX 7777h
    bool signature150B;               // 150Bh for G:: AX nonzero and BX ADADh
  } cases[] = {{"other program's 1500h", true, false, 0, false, 0xFFFF, 0, 0x7777, true},
               {"150Bh dropped", false, true, 0, false, 0x1500, 2, 3, false},
               {"first letter past", false, false, 2, false, 0x1500, 2, 5, true},
               {"DF left set", false, false, 0, true, 0x1500, 2, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg;
    cfg.cdromExtensions = true;
    cfg.cdromDrives = {6, 3};
    cfg.otherAnswers1500 = c.other1500;
    cfg.drops150B = c.drop150B;
    cfg.firstLetterPast = c.past;
    cfg.leavesDirection = c.direction;
    DosModel dos(mem.data(), cfg);
    Regs r;
    r.set_ax(0x1500);
    r.set_cx(0x7777);
    dos.Int2F(r);
    EXPECT_EQ(r.ax(), c.ax1500);
    EXPECT_EQ(r.bx(), c.bx1500);
    EXPECT_EQ(r.cx(), c.cx1500);
    EXPECT_EQ((r.flags & 0x400) != 0, c.direction);
    r = Regs{};
    r.set_ax(0x150B);
    r.set_cx(6);
    dos.Int2F(r);
    EXPECT_EQ(r.ax() != 0 && r.bx() == kCdromSignature, c.signature150B);
    if (c.drop150B) EXPECT_EQ(r.ax(), 0x150B);
    r = Regs{};
    r.set_ax(0x1100);
    dos.Int2F(r);
    EXPECT_EQ(r.flags & 0x400, 0) << "DF set on a call that is not AH=15h";
  }
}
