// The resident copy under a long run of mixed INT 21h requests, with
// hardware interrupts arriving mid-capture, and with many names kept:
// callers get their registers, flags, stack and memory back as DOS left
// them, the kept texts never change, and ZOT writes only its own
// interrupt-time data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "soak_support.h"

using namespace bench;
using dosmodel::Linear;

namespace {

constexpr uint16_t kPathAt = 0x0800;     // the path in the client's segment
constexpr uint16_t kIrqSeg = 0x0050;     // an IRQ 7 handler at 0050:0000
constexpr uint8_t kIrqVector = 0x0F;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  return s;
}

struct Figures {
  long requests = 0, opens = 0, redirected = 0, openOk = 0, openFailed = 0, others = 0;
  long injected = 0, taken = 0, failures = 0;
  uint64_t instructions = 0;
  uint16_t pathMax = 0;
};

class Resident {
 public:
  // Installs ZOT from C: with `names` in C:\MISSION.
  explicit Resident(const std::vector<std::string>& names) {
    Config cfg;
    cfg.tickEvery = 3000;  // IRQ 0 through INT 08h, often during a request
    // A redirected open's tone waits one tick length, 65,536 PIT clocks:
    // here some 4,000 instructions.
    cfg.pitClocksPerInstr = 16;
    b = std::make_unique<Bench>(cfg);
    for (const std::string& n : names) b->dos().AddFile("C:\\MISSION\\" + n, "mission");
    b->dos().AddFile("C:\\OTHER\\README.TXT", "x");
    dosmodel::LoadOptions opt;
    opt.programPath = "C:\\ZOT.COM";
    Regs r = b->LoadCom(soak::ZotImage(), " C", opt);
    result = b->Run(50'000'000);
    seg = r.cs;
    // The handler an injected IRQ 7 runs: push ax; mov ah,19h; int 21h; pop ax; iret.
    b->dos().PokeBytes(Linear(kIrqSeg, 0), {0x50, 0xB4, 0x19, 0xCD, 0x21, 0x58, 0xCF});
    b->dos().SetVector(kIrqVector, {0, kIrqSeg});
    const bench::LdMap& map = soak::ZotMap();
    fileCount = b->dos().Peek16(Linear(seg, uint16_t(map.Offset("FileCount"))));
    kept = soak::ReadKeptNames(b->dos(), seg);
    texts = soak::ReadKeptTexts(b->dos(), seg);
  }

  // One request; "" or what went wrong.
  std::string Request(std::mt19937& rng, uint8_t function, const std::string& path, bool inject,
                      Figures& f) {
    Bench::Snippet s;
    s.code = {0xCD, 0x21};
    std::vector<uint8_t> data(path.begin(), path.end());
    data.push_back(0);
    s.data = data;
    s.dataOffset = kPathAt;
    Regs seed;
    std::vector<uint8_t> before;
    s.seed = [&](Regs& r) {
      r.eax = (rng() & 0xFFFF0000u) | uint32_t(function) << 8 | (function == 0x3D ? rng() % 3 : rng() & 0xFF);
      r.ebx = rng();
      r.ecx = rng();
      r.edx = (rng() & 0xFFFF0000u) | kPathAt;
      r.esi = rng();
      r.edi = rng();
      r.ebp = rng();
      r.esp = (rng() & 0xFFFF0000u) | r.sp();
      r.es = uint16_t(rng());
      r.fs = uint16_t(rng());
      r.gs = uint16_t(rng());
      r.flags = uint16_t(0x0202 | (rng() & 0x08D5));  // IF set; OF SF ZF AF PF CF at random
      seed = r;
      before.assign(b->mem(), b->mem() + dosmodel::kMemSize);
      if (inject) b->InjectAtCount(b->instructions() + 4 + rng() % 400, kIrqVector);
    };
    Bench::ClientRun cr = b->RunSnippet(s);
    ++f.requests;
    f.instructions += cr.result.instructions;
    if (inject) ++f.injected;
    for (const IntEvent& e : cr.interrupts)
      if (e.hardware && e.vector == kIrqVector) ++f.taken;
    if (cr.result.stop != Stop::Returned)
      return std::string("client ended ") + StopName(cr.result.stop) + " " + cr.result.error;

    // The caller's own request as it reached DOS.
    const DosArrival* a = nullptr;
    for (const DosArrival& x : cr.arrivals)
      if (x.frameCs == cr.psp && x.frameIp == 0x0102) {
        if (a) return "the request reached DOS twice";
        a = &x;
      }
    if (!a) return "the request never reached DOS";
    char buf[256];
    const Cpu& in = a->in;
    if (in.eax != seed.eax || in.ebx != seed.ebx || in.ecx != seed.ecx || in.edx != seed.edx ||
        in.esi != seed.esi || in.edi != seed.edi || in.ebp != seed.ebp || in.ds != seed.ds ||
        in.es != seed.es || in.fs != seed.fs || in.gs != seed.gs ||
        in.esp != ((seed.esp & 0xFFFF0000u) | uint16_t(seed.sp() - 6)) || a->frameFlags != seed.flags) {
      std::snprintf(buf, sizeof buf,
                    "DOS got eax %08X ebx %08X ecx %08X edx %08X esi %08X edi %08X ebp %08X esp %08X "
                    "fs %04X gs %04X flags %04X; caller had %08X %08X %08X %08X %08X %08X %08X %08X "
                    "%04X %04X %04X",
                    in.eax, in.ebx, in.ecx, in.edx, in.esi, in.edi, in.ebp, in.esp, in.fs, in.gs,
                    a->frameFlags, seed.eax, seed.ebx, seed.ecx, seed.edx, seed.esi, seed.edi,
                    seed.ebp, seed.esp, seed.fs, seed.gs, seed.flags);
      return buf;
    }
    // What the caller got back: DOS's answer exactly.
    const Regs& o = a->out;
    const Regs& fin = cr.final;
    const uint16_t wantFlags = uint16_t((seed.flags & ~1u) | (o.flags & 1u));
    if (fin.eax != o.eax || fin.ebx != o.ebx || fin.ecx != o.ecx || fin.edx != o.edx ||
        fin.esi != o.esi || fin.edi != o.edi || fin.ebp != o.ebp || fin.esp != seed.esp ||
        fin.ds != o.ds || fin.es != o.es || fin.fs != o.fs || fin.gs != o.gs ||
        fin.flags != wantFlags) {
      std::snprintf(buf, sizeof buf,
                    "caller got eax %08X ebx %08X ecx %08X edx %08X esi %08X edi %08X ebp %08X esp "
                    "%08X flags %04X; DOS returned %08X %08X %08X %08X %08X %08X %08X, esp %08X "
                    "flags %04X",
                    fin.eax, fin.ebx, fin.ecx, fin.edx, fin.esi, fin.edi, fin.ebp, fin.esp,
                    fin.flags, o.eax, o.ebx, o.ecx, o.edx, o.esi, o.edi, o.ebp, seed.esp, wantFlags);
      return buf;
    }

    // Redirection, decided independently: a drive-qualified path holding a
    // kept name within the captured 65 bytes.
    const uint32_t pathLin = Linear(cr.psp, kPathAt);
    bool redirect = false;
    if (function == 0x3D && path.size() > 1 && path[1] == ':') {
      const std::string seen = Upper(path.substr(0, 65));
      for (const std::string& k : kept)
        if (seen.find(k) != std::string::npos) redirect = true;
    }
    const uint8_t first = b->mem()[pathLin];
    if (function == 0x3D) {
      ++f.opens;
      (o.flags & 1) ? ++f.openFailed : ++f.openOk;
    } else {
      ++f.others;
    }
    if (first != before[pathLin]) ++f.redirected;
    if (redirect && first != uint8_t(driveCode()))
      return "a kept name was not redirected: " + path;
    if (!redirect && first != before[pathLin]) return "redirected without cause: " + path;
    if (redirect && first != before[pathLin] && first != uint8_t(driveCode()))
      return "first byte became something else: " + path;

    // Memory: the caller's segment bar the path's first byte and the stack
    // below SP; everywhere else only ZOT's interrupt-time data, DOS's data
    // and the BIOS tick.
    soak::Ranges allowed = soak::ResidentWritable(seg, texts.pathAt);
    allowed.Add(pathLin, pathLin + 1);
    const uint32_t stackLo = Linear(cr.psp, uint16_t(seed.sp() - 64));
    allowed.Add(stackLo, stackLo + 64);
    const uint16_t dseg = b->dos().DosSegment();
    allowed.Add(Linear(dseg, 0), Linear(dseg, 0) + b->dos().config().dosParagraphs * 16u);
    allowed.Add(Linear(0x40, 0x6C), Linear(0x40, 0x71));
    for (const dosmodel::Mcb& m : b->dos().FullChain()) allowed.Add(Linear(m.seg, 0), Linear(m.seg, 16));
    // The handler's stack pushes land on whatever stack was live: ZOT's
    // private stack or the caller's, both allowed above.
    std::string foreign = soak::ForeignWrites(before, b->mem(), allowed);
    if (!foreign.empty()) {
      std::snprintf(buf, sizeof buf, " (ZOT at %04X, client PSP %04X, SP %04X)", seg, cr.psp, seed.sp());
      return "writes outside the allowed ranges after " + path + buf + ":\n" + foreign;
    }

    const soak::KeptTexts now = soak::ReadKeptTexts(b->dos(), seg);
    if (!now.error.empty()) return now.error;
    if (now.slots != texts.slots || now.pathAt != texts.pathAt) return "the kept texts changed after " + path;
    if (function == 0x3D && now.pathLength != std::min<size_t>(path.size(), 65))
      return "captured " + std::to_string(now.pathLength) + " bytes of " + path;
    f.pathMax = std::max(f.pathMax, now.pathLength);
    return "";
  }

  int16_t driveCode() const {
    return int16_t(b->dos().Peek16(Linear(seg, uint16_t(soak::ZotMap().Offset("DriveCode")))));
  }

  std::unique_ptr<Bench> b;
  RunResult result;
  uint16_t seg = 0, fileCount = 0;
  std::vector<std::string> kept;
  soak::KeptTexts texts;  // as the installer left them
  long total = 0;
};

void Print(const char* what, const Figures& f) {
  std::printf("[ figures ] %s: %ld requests (%ld opens: %ld redirected, %ld ok, %ld failed; %ld "
              "others), %ld interrupts injected, %ld taken, %llu instructions, longest capture %u "
              "bytes, failures %ld\n",
              what, f.requests, f.opens, f.redirected, f.openOk, f.openFailed, f.others, f.injected,
              f.taken, static_cast<unsigned long long>(f.instructions), f.pathMax, f.failures);
}

#if !SOAK_LONG
constexpr long kLoadRequests = SOAK_REQUESTS;
#else
constexpr long kLoadRequests = SOAK_REQUESTS;
#endif

TEST(LoadSoak, MixedRequestsWithInterrupts) {
  if (!soak::ZotBuilt()) GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
  Resident z({"M01.QMF", "M02.BRF", "LEVEL3.QMF"});
  ASSERT_EQ(z.result.stop, Stop::Kept) << z.result.error;
  ASSERT_EQ(z.kept.size(), 3u);
  ASSERT_EQ(z.texts.error, "");
  z.total = kLoadRequests;

  static const char* const kHits[] = {"C:\\MISSION\\M01.QMF", "D:\\MISSION\\M02.BRF",
                                      "a:\\mission\\level3.qmf", "Z:M01.QMF",
                                      "C:\\SOME\\DEEP\\DIRECTORY\\TREE\\THAT\\GOES\\ON\\AND\\ON\\M02.BRF"};
  static const char* const kMisses[] = {"C:\\OTHER\\README.TXT", "C:\\MISSION\\M03.QMF",
                                        "MISSION\\M01.QMF", "\\MISSION\\M02.BRF", "", "C:",
                                        "D:\\NOWHERE\\X.QMF"};
  static const uint8_t kOthers[] = {0x30, 0x19, 0x2F, 0x62, 0x0B, 0x54};
  std::mt19937 rng(4242);
  Figures f;
  for (long i = 0; i < kLoadRequests; ++i) {
    const uint32_t kind = rng() % 10;
    uint8_t fn = 0x3D;
    std::string path;
    if (kind < 4) path = kHits[rng() % 5];
    else if (kind < 7) path = kMisses[rng() % 7];
    else fn = kOthers[rng() % 6];
    const bool inject = rng() % 25 == 0;
    std::string why = z.Request(rng, fn, path, inject, f);
    if (!why.empty()) {
      ++f.failures;
      if (f.failures <= 10) ADD_FAILURE() << "request " << i << " (AH " << std::hex << int(fn) << std::dec
                                 << (inject ? ", IRQ injected" : "") << "): " << why;
    }
  }
  Print("load", f);
  EXPECT_EQ(f.failures, 0);
  EXPECT_GT(f.redirected, 0);
  EXPECT_GT(f.taken, 0);
  EXPECT_EQ(z.b->dos().Vector(0x21).seg, z.seg);
}

#if !SOAK_LONG
TEST(LoadSoak, ManyNames) {
  if (!soak::ZotBuilt()) GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
  std::vector<std::string> names;
  for (int i = 0; i < 110; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "MSN%05d.QMF", i);
    names.push_back(n);
  }
  Resident z(names);
  ASSERT_EQ(z.result.stop, Stop::Kept) << z.result.error;
  ASSERT_EQ(z.texts.error, "");
  std::printf("[ figures ] many names: %u names kept of 110\n", unsigned(z.kept.size()));
  ASSERT_GT(z.kept.size(), 0u);
  z.total = 2000;

  std::mt19937 rng(77);
  Figures f;
  long shortRedirects = 0, longRedirects = 0, longKept = 0, shortKept = 0;
  for (long i = 0; i < z.total; ++i) {
    const std::string& name = (rng() % 4 == 0) ? names[rng() % names.size()] : z.kept[rng() % z.kept.size()];
    std::string path;
    const bool longPath = rng() % 2;
    if (longPath) {
      path = "D:\\A_RATHER_LONG_DIRECTORY\\AND_ANOTHER_ONE\\THIRD_LEVEL\\" + name;  // 66+ bytes
      while (path.size() < 60) path.insert(3, "X");
    } else {
      path = "D:\\" + name;
    }
    const bool kept = std::find(z.kept.begin(), z.kept.end(), name) != z.kept.end();
    const uint32_t redirectedBefore = f.redirected;
    const bool inject = rng() % 10 == 0;
    std::string why = z.Request(rng, 0x3D, path, inject, f);
    if (!why.empty()) {
      ++f.failures;
      if (f.failures <= 10) ADD_FAILURE() << "request " << i << ": " << why;
    }
    if (f.redirected != redirectedBefore) (longPath ? longRedirects : shortRedirects)++;
    if (longPath && kept && path.size() <= 65) ++longKept;
    if (!longPath && kept) ++shortKept;
  }
  Print("many names", f);
  std::printf("[ figures ] many names: redirected %ld of %ld short paths with a kept name, %ld long "
              "(%ld long paths with a kept name inside the 65 captured bytes)\n",
              shortRedirects, shortKept, longRedirects, longKept);
  EXPECT_EQ(f.failures, 0);
}
#endif

}  // namespace
