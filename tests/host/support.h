// Shared pieces of the host tests: a fixture that gives every test a freshly
// loaded program, text helpers, a check of the TextStore's layout, a console
// recorder and a fake of the timer and speaker ports.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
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
// the first `count` of them kept (FileCount), DriveCode, the capture block,
// and the name index built and copied to `to` (0: just past the store),
// where the resident search reads it. Replaces the INT 21h handler for the
// while. False, with a test failure, when something did not fit.
bool KeepNames(const std::vector<std::string>& names, uint16_t count, int16_t drive, uint16_t to = 0);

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

// Timer channels 0 and 2, the speaker gate at 61h and the BIOS tick at
// 0040:006C. The timer's clock runs `step` clocks on at every latch command
// (a poll). Channel 0 counts down from `reload` (0 stands for 65536) in
// `mode` 2 (one a clock, N..1) or 3 (two a clock, even values); the read-back
// command gives its status. The tick byte advances every `periodsPerTick`
// periods of channel 0, as a game's timer handler does that calls the BIOS
// only every n-th interrupt (0: stalled).
struct FakePit {
    struct Event {
        bool out;
        uint16_t port;
        uint8_t value;
        uint8_t tick;        // tick byte when the access happened
        bool interrupts;     // interrupt flag at that moment
        uint64_t clock;      // timer clocks so far
    };
    std::vector<Event> log;
    uint8_t port61 = 0xB0;   // bits the speaker code must keep
    uint8_t mode = 3;
    uint32_t reload = 0;
    uint32_t step = 12;
    uint32_t periodsPerTick = 1;
    uint64_t clock = 0;
    uint16_t latched = 0;
    bool readHigh = false;
    bool statusLatched = false;

    void Install();
    uint8_t Tick() const { return *Linear(0x0040, 0x006C); }
    uint16_t Channel0() const;  // the count at `clock`
    // Accesses to channel 2 (42h, and 43h writes that select it) and to 61h.
    std::vector<Event> SpeakerEvents() const;
    int Count(bool out, uint16_t port) const;
    int Latches() const;      // channel 0 latch commands
    // Speaker-on writes (61h with bits 0 and 1 set).
    int TonesStarted() const;
    // Timer clocks from the first speaker-on write to the speaker-off write
    // after it; -1 when the speaker was not switched on and off.
    int64_t OnClocks() const;
};

}  // namespace zt
