// The tone: timer channel 2, the speaker gate, and the wait of one BIOS tick
// length timed on channel 0, whatever a game has made of channel 0.
#include "redirector/tone.h"
#include "platform/machine.h"
#include "support.h"

namespace {
using namespace zt;

using Event = FakePit::Event;
using Accesses = std::vector<std::pair<uint16_t, uint8_t>>;

constexpr int64_t TickLength = 65536;

std::string Describe(const std::vector<Event>& events) {
    std::string s;
    char buf[32];
    for (const auto& e : events) {
        snprintf(buf, sizeof buf, e.out ? "%02X<-%02X " : "%02X->%02X ", e.port, e.value);
        s += buf;
    }
    return s;
}

// Port numbers with bit 15 set are reads.
constexpr uint16_t In(uint16_t port) { return uint16_t(port | 0x8000); }
Accesses Of(const std::vector<Event>& events) {
    Accesses list;
    for (const auto& e : events) list.emplace_back(e.out ? e.port : In(e.port), e.value);
    return list;
}

// Mode, count, speaker on (keeping the bits read), speaker off.
const Accesses OneTone = {{0x43, 0xB6}, {0x42, 0xCF}, {0x42, 0x05}, {In(0x61), 0xB5},
                          {0x61, 0xB7}, {In(0x61), 0xB7}, {0x61, 0xB4}};

class ToneTest : public HostTest {
protected:
    FakePit pit;
    void SetUp() override {
        HostTest::SetUp();
        Fresh();
    }
    void Fresh() {
        Reset();
        pit = FakePit{};
        pit.port61 = 0xB5;  // bit 0 already set, bit 2 and the high bits to keep
        pit.Install();
    }
    // The most a wait may overrun a tick length: each reload of channel 0
    // leaves out what ran on after it, up to one poll.
    int64_t Slack(uint32_t reloads) const { return int64_t(reloads + 4) * pit.step; }
};

TEST_F(ToneTest, PlaysOneTickLengthAt800Hz) {
    PlayTone(800, 1);
    EXPECT_EQ(Of(pit.SpeakerEvents()), OneTone) << Describe(pit.SpeakerEvents());
    EXPECT_GE(pit.OnClocks(), TickLength);
    EXPECT_LE(pit.OnClocks(), TickLength + Slack(2));

    // Channel 0 is only read: its status once (read-back, one byte), then
    // latches read low and high, each with interrupts held off. The wait is
    // between the speaker's on and off.
    size_t on = 0, off = 0;
    int statusReads = 0;
    for (size_t i = 0; i < pit.log.size(); ++i) {
        const Event& e = pit.log[i];
        if (e.out && e.port == 0x61 && (e.value & 3) == 3) on = i;
        if (e.out && e.port == 0x61 && (e.value & 3) == 0) off = i;
        if (!(e.out && e.port == 0x43 && e.value >> 6 != 2)) continue;
        ASSERT_TRUE(e.value == 0x00 || e.value == 0xE2) << Describe({e});
        statusReads += e.value == 0xE2;
        const size_t reads = e.value == 0x00 ? 2 : 1;
        ASSERT_LT(i + reads, pit.log.size());
        EXPECT_FALSE(e.interrupts);
        for (size_t k = 1; k <= reads; ++k) {
            EXPECT_EQ(Of({pit.log[i + k]})[0].first, In(0x40));
            EXPECT_FALSE(pit.log[i + k].interrupts);
        }
    }
    EXPECT_EQ(statusReads, 1);
    for (size_t i = 0; i < pit.log.size(); ++i)
        if (pit.log[i].port == 0x40) {
            EXPECT_GT(i, on);
            EXPECT_LT(i, off);
        }
    EXPECT_TRUE(Host::InterruptsEnabled());
}

// A game that used channel 2 itself (low byte only, another mode) leaves the
// next tone right: the mode comes before the count every time.
TEST_F(ToneTest, EveryToneSetsTheModeBeforeTheCount) {
    PlayTone(800, 0);
    Machine::PortOut(0x43, 0x90);
    Machine::PortOut(0x42, 0x10);
    pit.log.clear();
    pit.port61 = 0xB5;
    PlayTone(800, 0);
    EXPECT_EQ(Of(pit.SpeakerEvents()), OneTone) << Describe(pit.SpeakerEvents());
}

TEST_F(ToneTest, ChannelTwoGetsTheDividedCount) {
    struct Case {
        uint16_t frequency, count;
    } cases[] = {{37, 32162}, {38, 31315}, {800, 1487}, {1000, 1190}, {32768, 36}, {65535, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        pit.log.clear();
        PlayTone(c.frequency, 0);
        std::vector<uint8_t> counts;
        for (const auto& e : pit.log)
            if (e.out && e.port == 0x42) counts.push_back(e.value);
        EXPECT_EQ(counts, (std::vector<uint8_t>{uint8_t(c.count), uint8_t(c.count >> 8)}));
        EXPECT_EQ(pit.TonesStarted(), 1);
    }
}

// Below 37 Hz nothing sounds and no port is touched, so a speaker left on
// by a negative duration sounds on.
TEST_F(ToneTest, FrequenciesBelow37TouchNoPort) {
    PlayTone(800, -1);
    EXPECT_EQ(pit.port61 & 3, 3);
    for (uint16_t frequency : {0, 1, 36}) {
        SCOPED_TRACE(frequency);
        pit.log.clear();
        PlayTone(frequency, 1);
        EXPECT_TRUE(pit.log.empty()) << Describe(pit.log);
    }
    EXPECT_EQ(pit.port61 & 3, 3);
}

TEST_F(ToneTest, DurationZeroSwitchesOnAndOffWithoutWaiting) {
    PlayTone(800, 0);
    EXPECT_EQ(Of(pit.SpeakerEvents()), OneTone) << Describe(pit.SpeakerEvents());
    EXPECT_EQ(pit.Latches(), 0);
    EXPECT_EQ(pit.OnClocks(), 0);
}

TEST_F(ToneTest, WaitsTheGivenNumberOfTickLengths) {
    struct Case {
        int16_t duration;
        int64_t lengths;
        bool leftOn;
    } cases[] = {{1, 1, false}, {3, 3, false}, {-1, 1, true}, {-3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        Fresh();
        PlayTone(800, c.duration);
        EXPECT_EQ(pit.TonesStarted(), 1);
        const int64_t waited = int64_t(pit.clock - pit.SpeakerEvents()[4].clock);
        EXPECT_GE(waited, c.lengths * TickLength);
        EXPECT_LE(waited, c.lengths * (TickLength + Slack(2)));
        EXPECT_EQ(pit.port61, c.leftOn ? 0xB7 : 0xB4);
    }
}

// Games reprogram channel 0 to a multiple of the BIOS rate, in mode 2 or 3,
// and call the BIOS tick only every n-th interrupt; a handler may keep the
// tick from moving at all; an open may land just before a tick. The speaker
// stays on for one tick length every time.
TEST_F(ToneTest, LastsOneTickLengthWhateverChannelZeroRuns) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint32_t periodsPerTick;  // the game's rate, in multiples of the BIOS rate
        bool ticking;             // false: the tick byte never moves
        bool justBeforeATick;
        uint32_t step;
    } cases[] = {
        {"bios", 3, 1, true, false, 12},
        {"bios, just before a tick", 3, 1, true, true, 12},
        {"2 per tick", 3, 2, true, false, 12},
        {"8 per tick, mode 2", 2, 8, true, false, 12},
        {"20 per tick", 3, 20, true, false, 12},
        {"20 per tick, mode 2, just before a tick", 2, 20, true, true, 12},
        {"20 per tick, slow polls", 3, 20, true, false, 60},
        {"1 per tick, mode 2", 2, 1, true, false, 12},
        {"tick stalled", 3, 1, false, false, 12},
        {"tick stalled, 8 per tick, mode 2", 2, 8, false, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        pit.mode = c.mode;
        pit.reload = c.periodsPerTick == 1 ? 0 : (0x10000 + c.periodsPerTick / 2) / c.periodsPerTick;
        pit.periodsPerTick = c.ticking ? c.periodsPerTick : 0;
        pit.step = c.step;
        const uint64_t period = pit.reload ? pit.reload : 0x10000;
        if (c.justBeforeATick) pit.clock = period * c.periodsPerTick - 50;
        const uint8_t tick = pit.Tick();
        PlayTone(800, 1);
        EXPECT_EQ(pit.port61 & 3, 0) << "the speaker is off";
        EXPECT_GE(pit.OnClocks(), TickLength);
        EXPECT_LE(pit.OnClocks(), TickLength + Slack(c.mode == 3 ? 2 * c.periodsPerTick : c.periodsPerTick));
        EXPECT_EQ(pit.Tick() != tick, c.ticking);
        EXPECT_TRUE(Host::InterruptsEnabled());
    }
}

// A channel 0 that reads the same count poll after poll has stopped: the
// wait gives up after a bounded number of reads.
TEST_F(ToneTest, AStoppedChannelZeroEndsTheWait) {
    for (uint8_t mode : {2, 3}) {
        SCOPED_TRACE(int(mode));
        Fresh();
        pit.mode = mode;
        pit.step = 0;
        PlayTone(800, 1);
        EXPECT_EQ(pit.port61 & 3, 0) << "the speaker is off";
        EXPECT_GT(pit.Latches(), 0);
        EXPECT_LE(pit.Latches(), 2 * 65536);
    }
}

}  // namespace
