#include "support.h"
#include <string.h>
#include <algorithm>
#include <sstream>
#include "installer/installer.h"
#include "redirector/nameindex.h"
#include "redirector/redirect.h"
#include "text/memaccess.h"

namespace zt {

::testing::AssertionResult StoreIsConsistent() {
    const uint32_t start = StoreStart();
    // Summed in 32 bits so two large counters cannot wrap and pass; the walks below rely on this
    // bound.
    if (uint32_t(UsedBytes) + FreeBytes > StoreSize)
        return ::testing::AssertionFailure()
               << "UsedBytes " << UsedBytes << " + FreeBytes " << FreeBytes << " > 2048";
    const uint32_t end = start + UsedBytes;
    uint32_t at = start;
    uint16_t lowestFreed = 0;
    while (at < end) {
        if (end - at < 2) return ::testing::AssertionFailure() << "block header cut at " << at;
        uint16_t word = WordAt(uint16_t(at));
        uint32_t span;
        if (word & 1) {
            // An odd header 2n+1 marks n freed bytes, plus 2 for the header itself: 11 gives n = 5
            // and a span of 7.
            span = word / 2 + 2u;
            if (lowestFreed == 0) lowestFreed = uint16_t(at + 2);
        } else {
            const auto& owner = *reinterpret_cast<const TextDescriptor*>(SegPointer(word));
            // An even header is the owner's address. The owner must point just past the header,
            // and an empty text may not own a block.
            if (owner.Position != at + 2 || owner.Length == 0)
                return ::testing::AssertionFailure()
                       << "block at " << at << " names owner " << word << " which describes {"
                       << owner.Length << ", " << owner.Position << "}";
            span = owner.Length + 2u;
        }
        if (span > end - at)
            return ::testing::AssertionFailure() << "block at " << at << " runs past UsedBytes";
        at += span;
    }
    // With no freed block lowestFreed stays 0, so FirstHole must then be 0 too.
    if (FirstHole != lowestFreed)
        return ::testing::AssertionFailure()
               << "FirstHole " << FirstHole << ", lowest freed block " << lowestFreed;
    uint32_t top = start + StoreSize;
    const uint32_t bottom = end + FreeBytes;
    while (top > bottom) {
        if (top - bottom < 2) return ::testing::AssertionFailure() << "table area cut";
        // Tables can only be walked from the top down, because the word naming the record is the
        // last one of each table.
        const auto& record = *reinterpret_cast<const TableRecord*>(SegPointer(WordAt(uint16_t(top - 2))));
        uint32_t size = 4u * record.Count + 2;
        // Base lies 4 below the table's lowest byte. With Count 3 and top 5000, size is 14, the
        // table starts at 4986 and Base must be 4982.
        if (size > top - bottom || record.Base != top - size - 4)
            return ::testing::AssertionFailure()
                   << "table ending at " << top << ": Count " << record.Count << ", Base " << record.Base;
        top -= size;
    }
    return ::testing::AssertionSuccess();
}

void Fill(TextDescriptor& var, uint16_t length, uint8_t fill) {
    AssignText(var, NewTempText(length));
    ASSERT_EQ(var.Length, length) << "store too small for the fill";
    // The bytes are written through var after the assignment, once the length check has shown that
    // the block exists.
    memset(TextBytes(var), fill, length);
}

void LeaveFree(TextDescriptor& pad, uint16_t free) {
    // Compacting comes first so that FreeBytes is final before the padding is worked out from it.
    // With 2048 free and 100 wanted, take is 1948 and the text 1946, its header using the other 2.
    CompactStore();
    ASSERT_GE(FreeBytes, free);
    uint16_t take = uint16_t(FreeBytes - free);
    if (take == 0) return;
    ASSERT_GE(take, 3) << "a block takes at least 3 bytes";
    Fill(pad, uint16_t(take - 2));
    ASSERT_EQ(FreeBytes, free);
}

std::string Console::Output() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
}

std::vector<std::string> Console::Lines() const {
    std::vector<std::string> lines;
    // Joining the writes first lets a CR LF split over two calls still end a line. Empty lines are
    // kept, and a last line without CR LF is added below.
    std::string all = Output();
    size_t from = 0;
    for (size_t at; (at = all.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(all.substr(from, at - from));
    if (from < all.size()) lines.push_back(all.substr(from));
    return lines;
}

bool KeepNames(const std::vector<std::string>& names, uint16_t count, int16_t drive, uint16_t to,
               const char* form, uint32_t served) {
    if (!ReserveTable(NameTable, uint16_t(names.size()))) {
        ADD_FAILURE() << "no table for " << names.size() << " names";
        return false;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        TextDescriptor& bytes = NewTempText(uint16_t(names[i].size()));
        std::copy(names[i].begin(), names[i].end(), TextBytes(bytes));
        TextDescriptor& slot = SlotOf(NameTable, uint16_t(i + 1));
        AssignText(slot, bytes);
        if (Str(slot) != names[i]) {
            ADD_FAILURE() << "the store could not hold name " << i + 1;
            return false;
        }
    }
    FileCount = count;
    DriveCode = drive;
    ServedDrives = served != 0 ? served : FindServedDrives(drive);
    InstallDrives = DriveBit(drive);
    ClearGuard();
    RecordServedForm(LiteralText(form, uint16_t(strlen(form))));
    if (to == 0) to = uint16_t((StoreStart() + StoreSize + 15) & ~15u);
    const ::testing::AssertionResult built = BuildIndexAt(to);
    EXPECT_TRUE(built);
    return built;
}

bool Request(uint16_t ax, uint16_t ds, uint16_t dx, uint16_t process, uint16_t bx, uint16_t si) {
    CapturedRegisters r{};
    r.AX = ax;
    r.BX = bx;
    r.DX = dx;
    r.SI = si;
    r.DS = ds;
    return RedirectOpenRequest(r, process);
}

::testing::AssertionResult BuildIndexAt(uint16_t to) {
    // DOS's part: one block, well clear of the program's segment.
    constexpr uint16_t Block = 0x6000;
    // Only function 48h asking for at most 0x1000 paragraphs succeeds; anything else comes back
    // with carry set. No handler is left installed afterwards, so a test that records the console
    // must call RecordConsole after this.
    Host::SetInt21Handler([](Host::Registers& r) {
        r.carry = r.ax >> 8 != 0x48 || r.bx > 0x1000;
        r.ax = Block;
    });
    const bool built = BuildNameIndex(to);
    Host::SetInt21Handler(nullptr);
    if (!built || IndexBlock != Block) return ::testing::AssertionFailure() << "the index was not built";
    if (uint32_t(to) + IndexLength > 0xFFF0)
        return ::testing::AssertionFailure() << "the index does not fit at " << to << ": " << IndexLength << " bytes";
    memcpy(SegPointer(to), Linear(Block, 0), IndexLength);
    return ::testing::AssertionSuccess();
}

void HostTest::Reset() {
    Host::SetInt21Handler(nullptr);
    Host::SetInt2FHandler(nullptr);
    Host::SetPortHandlers(nullptr, nullptr);
    Host::SetFarWriteObserver(nullptr);
    Host::ResetMemory();
    InitTextStore(zt::TestStoreSize);
    SetPeekSegment();
}

void HostTest::TearDown() {
    Host::SetInt21Handler(nullptr);
    Host::SetInt2FHandler(nullptr);
    Host::SetPortHandlers(nullptr, nullptr);
    Host::SetFarWriteObserver(nullptr);
}

void HostTest::RecordConsole(Console& console) {
    // The handler keeps a reference, so console must outlive it. Functions other than 40h leave
    // the registers untouched.
    Host::SetInt21Handler([&console](Host::Registers& r) {
        if (r.ax >> 8 != 0x40) return;
        EXPECT_EQ(r.bx, 1) << "console output goes to handle 1";
        console.writes.emplace_back(reinterpret_cast<const char*>(Linear(r.ds, r.dx)), r.cx);
        // Returning the full count with carry clear reports a complete write.
        r.ax = r.cx;
        r.carry = false;
    });
}

uint16_t FakePit::Channel2() const {
    if (!counting || stopped) return held;
    if (!(port61 & 1)) return held;
    const uint64_t t = clock - start;
    // Modes other than 3 run from reload down to 1: a reload of 5 reads 5, 4, 3, 2, 1, then 5
    // again. A reload of 0x10000 reads as 0 at the start.
    if (mode != 3) return uint16_t(reload - t % reload);
    const uint32_t n = reload, phase = uint32_t(t % n), first = (n + 1) / 2;
    const bool up = phase < first;
    const uint32_t k = up ? phase : phase - first;
    if (k == 0) return uint16_t(n);
    // An odd n loses only one on the first step of the longer half-wave. For n = 5 the five clocks
    // read 5, 4, 2, then 5, 2; for n = 6 both halves read 6, 4, 2.
    return uint16_t((n & ~1u) - 2 * k + ((n & 1) && up ? 2 : 0));
}

void FakePit::Out(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        const bool rises = !(port61 & 1) && (value & 1);
        // The count is frozen before port61 changes, because Channel2 returns the old held value
        // once the gate is low.
        if ((port61 & 1) && !(value & 1)) held = Channel2();
        port61 = value;
        if (rises) start = clock;
    } else if (port == 0x43 && value >> 6 == 2) {
        if ((value & 0x30) == 0) {  // latch command: the read pointer stays
            // A second latch command before the first is read out keeps the earlier count.
            if (!latched) latch = Channel2();
            latched = true;
            return;
        }
        // Taken while counting is still set, for the same reason as at the gate.
        held = Channel2();
        counting = false;
        // Bits 1 to 3 carry the mode, so 0xB6 selects mode 3.
        mode = uint8_t(value >> 1 & 7);
        writeHigh = readHigh = latched = false;
    } else if (port == 0x42) {
        // The low byte is only stored; the count restarts when the high byte arrives. A full count
        // of 0 means 65536.
        if (!writeHigh) {
            pendingLow = value;
            writeHigh = true;
            return;
        }
        writeHigh = false;
        reload = uint16_t(value << 8 | pendingLow);
        if (reload == 0) reload = 0x10000;
        start = clock;
        counting = true;
        if (!(port61 & 1)) held = uint16_t(reload);
    }
}

uint8_t FakePit::In(uint16_t port) {
    if (port == 0x61) return port61;
    if (port != 0x42) return 0xFF;
    // Without a latch the two bytes come from separate live counts, so they may not belong
    // together if the clock moved in between.
    const uint16_t v = latched ? latch : Channel2();
    const bool high = readHigh;
    if (high) latched = false;  // the high byte releases a latch
    readHigh = !high;
    return high ? uint8_t(v >> 8) : uint8_t(v);
}

void FakePit::Install() {
    Host::SetPortHandlers(
        [this](uint16_t port) -> uint8_t {
            const uint8_t value = In(port);
            log.push_back({false, port, value, Host::InterruptsEnabled(), clock});
            return value;
        },
        [this](uint16_t port, uint8_t value) {
            const bool poll = port == 0x43 && value == 0x80;
            // The clock moves before Out so that the latch takes the new count. onPoll runs last,
            // after that count is latched and logged, so what it does to the channel cannot alter
            // this poll's reading.
            if (poll) clock += step;
            Out(port, value);
            log.push_back({true, port, value, Host::InterruptsEnabled(), clock});
            if (poll && onPoll) onPoll(*this);
        });
}

std::vector<FakePit::Event> FakePit::SpeakerEvents() const {
    std::vector<Event> events;
    for (const auto& e : log)
        if ((e.port == 0x42 && e.out) || e.port == 0x61 || (e.port == 0x43 && e.value >> 6 == 2 && (e.value & 0x30)))
            events.push_back(e);
    return events;
}

int FakePit::Accesses(uint16_t port) const {
    int n = 0;
    for (const auto& e : log) n += e.port == port;
    return n;
}

int FakePit::Latches() const {
    int n = 0;
    for (const auto& e : log) n += e.out && e.port == 0x43 && e.value == 0x80;
    return n;
}

int FakePit::TonesStarted() const {
    int n = 0;
    // Each write with both bits set counts, even when the speaker was already on.
    for (const auto& e : log) n += e.out && e.port == 0x61 && (e.value & 3) == 3;
    return n;
}

int64_t FakePit::OnClocks() const {
    int64_t on = -1;
    for (const auto& e : log) {
        if (!e.out || e.port != 0x61) continue;
        if ((e.value & 3) == 3 && on < 0) on = int64_t(e.clock);
        // Off means both bits clear; a write clearing just one is passed over. On at clock 120 and
        // off at 360 gives 240.
        if ((e.value & 3) == 0 && on >= 0) return int64_t(e.clock) - on;
    }
    return -1;
}

}  // namespace zt
