// The resident copy under a long run of mixed INT 21h requests, with
// hardware interrupts arriving mid-request, with many names kept and with
// random sets of names: callers get their registers, flags, stack and
// memory back as DOS left them, an open is redirected exactly when the rule
// serves its path (tests/property/served_paths.h), the kept data never
// change, and ZOT writes only its own interrupt-time data.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "../property/served_paths.h"
#include "soak_support.h"

using namespace bench;
using dosmodel::Linear;

namespace {

// ZOT C on the DOS model, which has no CD-ROM extensions: every drive but
// A:, B: and C: is served.
const std::string kServedLetters = servedpaths::ServedLetters("", 'C');

constexpr uint16_t kPathAt = 0x0800;     // the path in the client's segment
constexpr uint16_t kIrqSeg = 0x0050;     // an IRQ 7 handler at 0050:0000
constexpr uint8_t kIrqVector = 0x0F;

using servedpaths::Escaped;
using servedpaths::UpperAZ;

struct Figures {
  long requests = 0, opens = 0, redirected = 0, passed = 0, openOk = 0, openFailed = 0, others = 0;
  long injected = 0, taken = 0, failures = 0, refused = 0, written = 0;
  bool wrote = false;  // the last request opened for writing
  uint64_t instructions = 0;
};

class Resident {
 public:
  // Installs ZOT from C: with `names` in C:\<dir>: the scan lists
  // C:\MISSION, or C:\CLASSIC when C:\MISSION holds no file.
  explicit Resident(const std::vector<std::string>& names, const std::string& dir = "MISSION") : dir(dir) {
    Config cfg;
    cfg.tickEvery = 3000;  // IRQ 0 through INT 08h, often during a request
    // A redirected open's tone waits one tick length, 65,536 PIT clocks:
    // here some 4,000 instructions.
    cfg.pitClocksPerInstr = 16;
    b = std::make_unique<Bench>(cfg);
    b->dos().AddDir("C:\\MISSION");
    for (const std::string& n : names) b->dos().AddFile("C:\\" + dir + "\\" + n, "mission");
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
    keptSet.insert(kept.begin(), kept.end());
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
      // Opens mostly for reading, as the game's are; one in eight for
      // writing or both, which the copy guard watches.
      const uint32_t mode = rng() % 8 == 0 ? 1 + rng() % 2 : 0;
      r.eax = (rng() & 0xFFFF0000u) | uint32_t(function) << 8 | (function == 0x3D ? mode : rng() & 0xFF);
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

    // The copy guard, decided independently: an open for writing of C:'s
    // file of a kept name (as INT 21h 60h resolves it) while this program
    // reads that name is refused, else records it as being written; a
    // served open of a name being written passes untouched, else records
    // it as being read. Every request here is one program's (the bench
    // loads each client at the same PSP), unless the PSP changes.
    const std::string asked = path.substr(0, std::min(path.find('\0'), size_t(128)));
    const auto lastPart = [](const std::string& p) { return UpperAZ(p.substr(p.find_last_of("\\/") + 1)); };
    if (cr.psp != process || function == 0x3E) written = read = "";
    process = cr.psp;
    bool refused = false;
    f.wrote = function == 0x3D && (seed.eax & 7) != 0;
    if (f.wrote) {
      std::string canon;
      if (b->dos().Canonical(asked, &canon) == 0 && servedpaths::ServedByRule(canon, dir, keptSet, "C")) {
        refused = read == lastPart(canon);
        if (!refused) written = lastPart(canon);
      }
    }
    if (refused) {
      ++f.refused;
      for (const DosArrival& x : cr.arrivals)
        if (x.frameCs == cr.psp && x.frameIp == 0x0102) return "a refused request reached DOS: \"" + Escaped(path) + "\"";
      const Regs& fin = cr.final;
      if (fin.eax != ((seed.eax & 0xFFFF0000u) | 5) || fin.ebx != seed.ebx || fin.ecx != seed.ecx ||
          fin.edx != seed.edx || fin.esi != seed.esi || fin.edi != seed.edi || fin.ebp != seed.ebp ||
          fin.esp != seed.esp || fin.ds != seed.ds || fin.es != seed.es || fin.fs != seed.fs || fin.gs != seed.gs ||
          fin.flags != (seed.flags | 1))
        return "a refusal changed the caller's registers: \"" + Escaped(path) + "\"";
      return "";
    }
    const bool served = function == 0x3D && servedpaths::ServedByRule(path, dir, keptSet, kServedLetters);
    const bool redirect = served && written != lastPart(path.substr(0, path.find('\0')));
    f.written += served && !redirect;
    if (redirect) read = lastPart(path.substr(0, path.find('\0')));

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

    // Redirection, decided independently: the rule, with the directory the
    // set-up listed and the names the index holds.
    const uint32_t pathLin = Linear(cr.psp, kPathAt);
    const uint8_t first = b->mem()[pathLin];
    if (function == 0x3D) {
      ++f.opens;
      (o.flags & 1) ? ++f.openFailed : ++f.openOk;
      first != before[pathLin] ? ++f.redirected : ++f.passed;
    } else {
      ++f.others;
    }
    if (redirect && first != uint8_t(driveCode()))
      return "a served path was not redirected: \"" + Escaped(path) + "\"";
    if (!redirect && first != before[pathLin]) return "redirected without cause: \"" + Escaped(path) + "\"";
    if (redirect) {
      // The last part as the search compared it, zero-padded.
      const std::string whole = path.substr(0, path.find('\0'));
      std::string name = UpperAZ(whole.substr(whole.find_last_of("\\/") + 1));
      name.resize(12, '\0');
      const uint32_t captured = Linear(seg, uint16_t(soak::ZotMap().Offset("CapturedName")));
      if (std::string(reinterpret_cast<const char*>(b->mem() + captured), 12) != name)
        return "CapturedName is not the last part of \"" + Escaped(path) + "\"";
    }

    // Memory: the caller's segment bar the path's first byte and the stack
    // below SP; everywhere else only ZOT's interrupt-time data, DOS's data
    // and the BIOS tick.
    soak::Ranges allowed = soak::ResidentWritable(seg);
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
      return "writes outside the allowed ranges after \"" + Escaped(path) + "\"" + buf + ":\n" + foreign;
    }

    const soak::KeptTexts now = soak::ReadKeptTexts(b->dos(), seg);
    if (!now.error.empty()) return now.error;
    if (now.groups != texts.groups || now.servedForm != texts.servedForm || now.index != texts.index)
      return "the kept data changed after \"" + Escaped(path) + "\"";
    return "";
  }

  int16_t driveCode() const {
    return int16_t(b->dos().Peek16(Linear(seg, uint16_t(soak::ZotMap().Offset("DriveCode")))));
  }

  // The set-up's names as the index should hold them, all of them kept.
  std::string KeptAsSetUp(const std::vector<std::string>& names) const {
    std::multiset<std::string> want, got(kept.begin(), kept.end());
    for (const std::string& n : names) want.insert(UpperAZ(n));
    if (texts.servedForm != ":\\" + dir + "\\") return "served form \"" + Escaped(texts.servedForm) + "\"";
    if (fileCount != kept.size())
      return std::to_string(kept.size()) + " names in the index, FileCount " + std::to_string(fileCount);
    if (got != want) return std::to_string(kept.size()) + " names kept of " + std::to_string(names.size());
    return "";
  }

  std::unique_ptr<Bench> b;
  RunResult result;
  std::string dir;  // the directory listed
  uint16_t seg = 0, fileCount = 0;
  std::vector<std::string> kept;          // as the index holds them
  std::unordered_set<std::string> keptSet;
  soak::KeptTexts texts;  // as the installer left them
  // The copy guard's records as the rule has them: the names being written
  // and being read ("" for none), and the client's PSP they belong to.
  std::string written, read;
  uint16_t process = 0;
};

void Print(const char* what, const Figures& f) {
  std::printf("[ figures ] %s: %ld requests (%ld opens: %ld redirected, %ld passed; %ld ok, %ld failed; "
              "%ld others; %ld refused, %ld served passed while written), %ld interrupts injected, %ld taken, %llu instructions, failures %ld\n",
              what, f.requests, f.opens, f.redirected, f.passed, f.openOk, f.openFailed, f.others, f.refused,
              f.written, f.injected, f.taken, static_cast<unsigned long long>(f.instructions), f.failures);
}

// Runs one request and counts a failure, reporting the first few.
void Send(Resident& z, std::mt19937& rng, long i, uint8_t fn, const std::string& path, bool inject, Figures& f) {
  const std::string why = z.Request(rng, fn, path, inject, f);
  if (why.empty()) return;
  ++f.failures;
  if (f.failures <= 10)
    ADD_FAILURE() << "request " << i << " (AH " << std::hex << int(fn) << std::dec
                  << (inject ? ", IRQ injected" : "") << "): " << why;
}

constexpr long kLoadRequests = SOAK_REQUESTS;

// A path of junk: the bench's "E:\" and 75 'Q', the served directory and a
// long last part, or up to 250 bytes of anything.
std::string LongJunk(std::mt19937& rng) {
  std::string p;
  switch (rng() % 3) {
    case 0: return "E:\\" + std::string(75, 'Q');
    case 1:
      p = "C:\\MISSION\\M01.QMF";
      for (size_t n = 30 + rng() % 200; p.size() < n;) p += char('A' + rng() % 26);
      return p;
    default:
      for (size_t n = 100 + rng() % 151; p.size() < n;) p += char(1 + rng() % 255);
      return p;
  }
}

TEST(LoadSoak, MixedRequestsWithInterrupts) {
  if (!soak::ZotBuilt()) GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
  const std::vector<std::string> names = {"M01.QMF", "M02.BRF", "LEVEL3.QMF"};
  Resident z(names);
  ASSERT_EQ(z.result.stop, Stop::Kept) << z.result.error;
  ASSERT_EQ(z.texts.error, "");
  ASSERT_EQ(z.KeptAsSetUp(names), "");

  // The served form, however spelt; the forms near it; junk; and paths of
  // the property test's making.
  static const char* const kServed[] = {"C:\\MISSION\\M01.QMF", "D:\\MISSION\\M02.BRF", "a:\\mission\\level3.qmf",
                                        "E:/MISSION/M01.QMF", "z:\\Mission/Level3.Qmf", "C:\\MISSION\\m02.brf"};
  static const char* const kNear[] = {
      "C:\\M01.QMF", "D:\\CLASSIC\\M01.QMF", "C:\\GAME\\MISSION\\M01.QMF", "C:\\MISSION\\OLD\\M01.QMF",
      "C:\\MISSION\\M01.QMF.", "C:\\MISSION\\XM01.QMF", "C:\\MISSION\\M01.QM", "C:\\\\MISSION\\M01.QMF",
      "C:\\MISSION\\\\M01.QMF", "C:\\MISSION\\.\\M01.QMF", "Z:MISSION\\M01.QMF", "Z:M01.QMF", "\\MISSION\\M02.BRF",
      "MISSION\\M01.QMF", "M01.QMF", "", "C:", "C:\\MISSION\\", "C:\\MISSION\\M03.QMF", "C:\\OTHER\\README.TXT",
      "1:\\MISSION\\M01.QMF", "C:|MISSION|M01.QMF", "C:\\MISSIONS\\M01.QMF",
      "C:\\SOME\\DEEP\\DIRECTORY\\TREE\\THAT\\GOES\\ON\\AND\\ON\\M02.BRF"};
  static const uint8_t kOthers[] = {0x30, 0x19, 0x2F, 0x62, 0x0B, 0x54};
  const std::vector<std::string> pool = {"M01.QMF", "M02.BRF", "LEVEL3.QMF", "M03.QMF", "LEVEL3.Q"};
  std::mt19937 rng(4242);
  Figures f;
  for (long i = 0; i < kLoadRequests; ++i) {
    const uint32_t kind = rng() % 20;
    uint8_t fn = 0x3D;
    std::string path;
    if (kind < 8) path = kServed[rng() % (sizeof kServed / sizeof *kServed)];
    else if (kind < 11) path = kNear[rng() % (sizeof kNear / sizeof *kNear)];
    else if (kind < 13) path = LongJunk(rng);
    else if (kind < 15) path = servedpaths::RandomPath(rng, pool, 3, "MISSION", "CLASSIC", kServedLetters).path;
    else fn = kOthers[rng() % (sizeof kOthers / sizeof *kOthers)];
    // A program closes what it opened for writing: the close ends the copy
    // guard's records.
    if (f.wrote && fn != 0x3D) fn = 0x3E;
    Send(z, rng, i, fn, path, rng() % 25 == 0, f);
  }
  Print("load", f);
  EXPECT_EQ(f.failures, 0);
  EXPECT_GT(f.redirected, f.requests / 5);
  EXPECT_GT(f.passed, f.requests / 5);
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
  EXPECT_EQ(z.KeptAsSetUp(names), "");
  std::printf("[ figures ] many names: %u names kept of 110\n", unsigned(z.kept.size()));
  ASSERT_GT(z.kept.size(), 0u);

  // Each name in the served form, at the root, or at the end of a long
  // path through a \MISSION folder.
  std::mt19937 rng(77);
  Figures f;
  long servedRedirects = 0, servedKept = 0, elsewhere = 0;
  for (long i = 0; i < 2000; ++i) {
    std::string name = rng() % 8 == 0 ? "MSN99999.QMF" : rng() % 4 == 0 ? names[rng() % names.size()]
                                                                         : z.kept[rng() % z.kept.size()];
    if (rng() % 4 == 0) name = servedpaths::LowerAZ(name);
    std::string path;
    const uint32_t form = rng() % 4;
    if (form < 2) path = "D:\\MISSION\\" + name;
    else if (form == 2) path = "D:\\" + name;
    else path = "D:\\A_RATHER_LONG_DIRECTORY\\AND_ANOTHER_ONE\\THIRD_LEVEL\\MISSION\\" + name;
    const long redirectedBefore = f.redirected;
    Send(z, rng, i, 0x3D, path, rng() % 10 == 0, f);
    const bool kept = z.keptSet.count(UpperAZ(name)) != 0;
    if (form < 2 && kept) ++servedKept, servedRedirects += f.redirected != redirectedBefore;
    if (form >= 2) ++elsewhere;
  }
  Print("many names", f);
  std::printf("[ figures ] many names: redirected %ld of %ld served paths of a kept name; %ld paths "
              "elsewhere, all passed\n",
              servedRedirects, servedKept, elsewhere);
  EXPECT_EQ(f.failures, 0);
  EXPECT_EQ(servedRedirects, servedKept);
  EXPECT_EQ(f.redirected, servedKept);
}
#endif

// A random set of 8.3 names as a directory may hold them: shared stems and
// extensions, names inside other names, short ones, now and then a byte
// above 127.
std::vector<std::string> RandomNames83(std::mt19937& rng, size_t count) {
  static const char* const kStems[] = {"M", "MS", "MSN", "MISSION", "CLASSIC", "LEVEL", "A", "BA", "ZOT"};
  static const char* const kExts[] = {"QMF", "BRF", "", "Q", "TXT"};
  std::set<std::string> made;
  while (made.size() < count) {
    std::string base;
    if (rng() % 3) {
      base = kStems[rng() % 9];
      for (size_t digits = rng() % 6; digits > 0; --digits) base += char('0' + rng() % 10);
    } else {
      for (size_t n = 1 + rng() % 8; n > 0; --n) base += servedpaths::Letter(rng);
    }
    if (base.size() > 8) base.resize(8);
    if (rng() % 20 == 0) base[rng() % base.size()] = char(0x80 + rng() % 0x50);
    std::string ext = kExts[rng() % 5];
    if (rng() % 5 == 0)
      for (ext.clear(); ext.size() < 1 + rng() % 3;) ext += servedpaths::Letter(rng);
    made.insert(ext.empty() ? base : base + "." + ext);
  }
  return {made.begin(), made.end()};
}

// ZOT.COM as the scan installs it, over random sets of names in \MISSION or
// \CLASSIC, against random paths in the served form and the forms near it.
TEST(LoadSoak, RandomNameSets) {
  if (!soak::ZotBuilt()) GTEST_SKIP() << "build/ZOT.COM or build/zot.map not built";
  const int sets = SOAK_LONG ? 24 : 8;
  const long paths = SOAK_LONG ? 1000 : 250;
  Figures f;
  long names = 0;
  for (int set = 0; set < sets; ++set) {
    std::mt19937 rng(uint32_t(9000 + set));
    const size_t size = set % 4 == 3 ? 100 + rng() % 200 : 1 + rng() % 40;
    const std::vector<std::string> onDisk = RandomNames83(rng, size);
    const std::string dir = set % 2 ? "CLASSIC" : "MISSION", other = set % 2 ? "MISSION" : "CLASSIC";
    Resident z(onDisk, dir);
    ASSERT_EQ(z.result.stop, Stop::Kept) << "set " << set << ": " << z.result.error;
    ASSERT_EQ(z.texts.error, "") << "set " << set;
    EXPECT_EQ(z.KeptAsSetUp(onDisk), "") << "set " << set;
    names += long(z.kept.size());
    // The kept names first, then names not kept.
    std::vector<std::string> pool = z.kept;
    for (const char* n : {"NOTKEPT.QMF", "M99.BRF", "Q"})
      if (!z.keptSet.count(n)) pool.push_back(n);
    const long failuresBefore = f.failures;
    for (long i = 0; i < paths; ++i) {
      const servedpaths::Made m = servedpaths::RandomPath(rng, pool, uint16_t(z.kept.size()), dir, other, kServedLetters);
      Send(z, rng, i, 0x3D, m.path, rng() % 25 == 0, f);
    }
    if (f.failures != failuresBefore) {
      std::string list;
      for (const std::string& n : onDisk) list += " \"" + Escaped(n) + "\"";
      ADD_FAILURE() << "set " << set << ", C:\\" << dir << " holding" << list;
    }
  }
  std::printf("[ figures ] random name sets: %d sets, %ld names kept in all\n", sets, names);
  Print("random name sets", f);
  EXPECT_EQ(f.failures, 0);
  EXPECT_GT(f.redirected, f.requests / 10);
  EXPECT_GT(f.passed, f.requests / 10);
}

}  // namespace
