// Shared pieces of the host tests: a fixture that gives every test a freshly
// loaded program, text helpers, a check of the TextStore's layout, a console
// recorder and a fake of the timer and speaker ports.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>
#include "platform/host/host.h"
#include "platform/segment.h"
#include "text/text.h"

namespace zt {

// The store size the host tests run with unless they say otherwise.
constexpr uint16_t TestStoreSize = 2048;

inline std::string Str(const TextDescriptor& t) {
    return std::string(reinterpret_cast<const char*>(TextBytes(t)), t.Length);
}
// A literal with the given bytes (NULs allowed).
inline TextDescriptor Lit(const std::string& s) {
    return LiteralText(s.data(), uint16_t(s.size()));
}
inline uint16_t WordAt(uint16_t offset) {
    const uint8_t* p = SegPointer(offset);
    return uint16_t(p[0] | p[1] << 8);
}
inline uint16_t OwnerWordOf(const TextDescriptor& t) { return WordAt(uint16_t(t.Position - 2)); }
inline bool IsTemp(const TextDescriptor& t) {
    return &t >= &TempSlots[0] && &t < &TempSlots[TempSlotCount];
}
inline uint8_t* Linear(uint16_t seg, uint16_t off) {
    return Host::Memory() + uint32_t(seg) * 16 + off;
}

// Walks the store: text blocks from its start to UsedBytes (each live block
// owned by a descriptor that points back at it, each freed one 2n+1), the
// free space, then table blocks up to the end, each ending in its record's
// address. FirstHole must be the lowest freed block.
::testing::AssertionResult StoreIsConsistent();

// Gives `var` a block of `length` bytes (filled with `fill`) without a copy.
void Fill(TextDescriptor& var, uint16_t length, uint8_t fill = '#');
// Makes the store hold exactly `free` obtainable bytes: `pad` takes the rest.
void LeaveFree(TextDescriptor& pad, uint16_t free);

// The installer's results the redirection uses: `names` in the NameTable,
// the first `count` of them kept (FileCount), DriveCode, the served form
// (what follows the drive letter up to the name), the drives served
// (`served`, bit 0 A:; 0: as the installer finds them with no CD-ROM
// extensions: all but A:, B: and `drive`), and the name index built and
// copied to `to` (0: just past the store), where the resident search reads
// it. Replaces the INT 21h handler for the while. False, with a test
// failure, when something did not fit.
bool KeepNames(const std::vector<std::string>& names, uint16_t count, int16_t drive, uint16_t to = 0,
               const char* form = ":\\MISSION\\", uint32_t served = 0);
// One captured request as the interrupt gate hands it on (function AX,
// path at DS:DX, or DS:SI for 6Ch), from `process`; true when it was
// refused.
bool Request(uint16_t ax, uint16_t ds, uint16_t dx, uint16_t process = 0x0600, uint16_t bx = 0,
             uint16_t si = 0);
// The index of NameTable's names 1 to FileCount built, DOS's part played by
// a handler that gives one block, and copied to `to`.
::testing::AssertionResult BuildIndexAt(uint16_t to);

// Writes to handle 1 seen by the fake DOS, one entry per 40h call.
struct Console {
    std::vector<std::string> writes;
    std::string Output() const;
    std::vector<std::string> Lines() const;  // split at CR LF
};

// Every test starts on a program as just loaded: memory zeroed, the store
// initialised, the peek segment on the program, no handlers.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override;
    void Reset();
    // Installs an INT 21h handler that records writes (40h) in `console`.
    void RecordConsole(Console& console);
};

// Timer channel 2 and the speaker gate at 61h, as the tone sees them. The
// timer's clock runs `step` clocks on at every latch command (a poll).
// Channel 2 counts as the 8254 does: mode 3 in half-waves of (n + 1) / 2
// and n / 2 clocks, each from n down by two, mode 2 from n down to 1. It
// holds its count while its gate (61h bit 0) is low and starts again when
// the gate rises, stands still from a control word to its count, and has
// one read byte pointer that only a control word puts back on the low
// byte. Stop() makes it read the same count again and again. `onPoll`
// runs at every poll, after the clock moved: another program's doing.
// Channel 0 is not modelled: every access to it is logged and reads FFh.
struct FakePit {
    struct Event {
        bool out;
        uint16_t port;
        uint8_t value;
        bool interrupts;     // interrupt flag at that moment
        uint64_t clock;      // timer clocks so far
    };
    std::vector<Event> log;
    uint8_t port61 = 0xB0;   // bits the speaker code must keep
    uint32_t step = 12;
    uint64_t clock = 0;
    bool stopped = false;
    std::function<void(FakePit&)> onPoll;

    // Channel 2.
    uint8_t mode = 3;
    uint32_t reload = 0x10000;
    uint64_t start = 0;      // clock the count (re)started at
    bool counting = true;
    uint16_t held = 0;       // the count while not counting
    bool writeHigh = false, readHigh = false, latched = false;
    uint16_t latch = 0;
    uint8_t pendingLow = 0;

    void Install();
    uint16_t Channel2() const;  // the count at `clock`
    void Stop() {
        held = Channel2();
        stopped = true;
    }
    // What another program does: port writes and reads that are not logged.
    void Out(uint16_t port, uint8_t value);
    uint8_t In(uint16_t port);

    // Accesses to channel 2's data port, its control words (43h writes that
    // select it, not latch commands) and 61h.
    std::vector<Event> SpeakerEvents() const;
    int Accesses(uint16_t port) const;
    int Latches() const;      // channel 2 latch commands: the polls
    // Speaker-on writes (61h with bits 0 and 1 set).
    int TonesStarted() const;
    // Timer clocks from the first speaker-on write to the speaker-off write
    // after it; -1 when the speaker was not switched on and off.
    int64_t OnClocks() const;
};

}  // namespace zt
