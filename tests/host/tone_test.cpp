// The tone: timer channel 2, the speaker gate and the tick-timed wait.
#include "redirector/tone.h"
#include "support.h"

namespace {
using namespace zt;

using Event = FakePit::Event;

std::string Describe(const std::vector<Event>& events) {
    std::string s;
    char buf[32];
    for (const auto& e : events) {
        snprintf(buf, sizeof buf, e.out ? "%02X<-%02X " : "%02X->%02X ", e.port, e.value);
        s += buf;
    }
    return s;
}

std::vector<std::pair<uint16_t, uint8_t>> Accesses(const std::vector<Event>& events) {
    std::vector<std::pair<uint16_t, uint8_t>> list;
    for (const auto& e : events) list.emplace_back(e.out ? e.port : uint16_t(e.port | 0x8000), e.value);
    return list;
}
// Port numbers with bit 15 set are reads.
constexpr uint16_t In(uint16_t port) { return uint16_t(port | 0x8000); }

class ToneTest : public HostTest {
protected:
    FakePit pit;
    void SetUp() override {
        HostTest::SetUp();
        pit.port61 = 0xB5;  // bit 0 already set, bit 2 and the high bits to keep
        pit.Install();
    }
    std::vector<Event> WaitReads() const {
        std::vector<Event> reads;
        for (const auto& e : pit.log)
            if (e.port == 0x40) reads.push_back(e);
        return reads;
    }
};

TEST_F(ToneTest, PlaysOneTickAt800Hz) {
    const uint8_t tick = pit.Tick();
    PlayTone(800, 1);
    auto events = pit.SpeakerEvents();
    using A = std::vector<std::pair<uint16_t, uint8_t>>;
    EXPECT_EQ(Accesses(events), (A{{0x43, 0xB6}, {0x42, 0xCF}, {0x42, 0x05}, {In(0x61), 0xB5},
                                   {0x61, 0xB7}, {In(0x61), 0xB7}, {0x61, 0xB4}}))
        << Describe(events);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[4].tick, tick) << "the speaker goes on before the wait";
    EXPECT_EQ(events[5].tick, uint8_t(tick + 1)) << "and off after the tick changed";
    EXPECT_EQ(pit.Tick(), uint8_t(tick + 1));
    EXPECT_NE(SpeakerReady, 0);

    // Channel 0 is latched (43h <- 00h) and read low then high, with
    // interrupts held off, between the speaker's on and off.
    auto reads = WaitReads();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.size() % 2, 0u);
    for (size_t i = 0; i < pit.log.size(); ++i) {
        const Event& e = pit.log[i];
        if (e.port == 0x43 && e.value == 0x00) {
            ASSERT_LE(i + 2, pit.log.size() - 1);
            EXPECT_FALSE(e.interrupts);
            for (size_t k = 1; k <= 2; ++k) {
                EXPECT_EQ(pit.log[i + k].port, 0x40);
                EXPECT_FALSE(pit.log[i + k].out);
                EXPECT_FALSE(pit.log[i + k].interrupts);
            }
        }
    }
    EXPECT_TRUE(Host::InterruptsEnabled());

    // The second tone leaves the timer's mode alone.
    pit.log.clear();
    PlayTone(800, 1);
    events = pit.SpeakerEvents();
    EXPECT_EQ(Accesses(events), (A{{0x42, 0xCF}, {0x42, 0x05}, {In(0x61), 0xB4}, {0x61, 0xB7},
                                   {In(0x61), 0xB7}, {0x61, 0xB4}}))
        << Describe(events);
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

TEST_F(ToneTest, FrequenciesBelow37AreNotPlayed) {
    for (uint16_t frequency : {0, 1, 36}) {
        SCOPED_TRACE(frequency);
        Reset();
        pit = FakePit{};
        pit.Install();
        PlayTone(frequency, 1);
        EXPECT_EQ(Accesses(pit.log), (std::vector<std::pair<uint16_t, uint8_t>>{{0x43, 0xB6}}))
            << Describe(pit.log);
        EXPECT_NE(SpeakerReady, 0);
        pit.log.clear();
        PlayTone(frequency, 1);
        EXPECT_TRUE(pit.log.empty()) << Describe(pit.log);
        PlayTone(800, 0);
        EXPECT_EQ(pit.Count(true, 0x43), 0) << "the mode was set once";
    }
}

TEST_F(ToneTest, DurationZeroSwitchesOnAndOffWithoutWaiting) {
    const uint8_t tick = pit.Tick();
    PlayTone(800, 0);
    auto events = pit.SpeakerEvents();
    using A = std::vector<std::pair<uint16_t, uint8_t>>;
    EXPECT_EQ(Accesses(events), (A{{0x43, 0xB6}, {0x42, 0xCF}, {0x42, 0x05}, {In(0x61), 0xB5},
                                   {0x61, 0xB7}, {In(0x61), 0xB7}, {0x61, 0xB4}}))
        << Describe(events);
    EXPECT_EQ(pit.Count(false, 0x40), 0);
    EXPECT_EQ(pit.Tick(), tick);
}

TEST_F(ToneTest, WaitsTheGivenNumberOfTicks) {
    struct Case {
        int16_t duration;
        uint8_t ticks;
        bool leftOn;
    } cases[] = {{1, 1, false}, {3, 3, false}, {-1, 1, true}, {-3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        pit.log.clear();
        const uint8_t tick = pit.Tick();
        PlayTone(800, c.duration);
        EXPECT_EQ(uint8_t(pit.Tick() - tick), c.ticks);
        auto events = pit.SpeakerEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(pit.TonesStarted(), 1);
        if (c.leftOn) {
            EXPECT_EQ(events.back().port, 0x61);
            EXPECT_EQ(events.back().value & 3, 3) << "a negative duration leaves the speaker on";
            EXPECT_EQ(pit.port61, 0xB7);
        } else {
            EXPECT_EQ(pit.port61, 0xB4);
            EXPECT_EQ(events.back().tick, uint8_t(tick + c.ticks));
        }
        pit.port61 = 0xB5;
    }
}

// With the tick stalled (timer interrupt not taken), the wait gives up once
// channel 0 has wrapped six times since it began.
TEST_F(ToneTest, AStalledTickEndsTheWaitAfterSixWraps) {
    struct Case {
        int16_t duration;
        uint16_t step;
    } cases[] = {{1, 0x3000}, {3, 0x3000}, {1, 0x7F00}, {1, 0x0400}, {1, 0x2345}, {-2, 0x3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << ", step " << c.step);
        Reset();
        pit = FakePit{};
        pit.wrapsPerTick = 0;
        pit.step = c.step;
        pit.port61 = 0x00;
        pit.Install();
        PlayTone(800, c.duration);
        auto reads = WaitReads();
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(pit.log.back().wraps - reads.front().wraps, 6u);
        if (c.duration >= 0) {
            EXPECT_TRUE(pit.log.back().out && pit.log.back().port == 0x61);
            EXPECT_EQ(pit.port61, 0x00) << "the speaker is switched off";
        } else {
            EXPECT_EQ(pit.port61, 0x03);
        }
        EXPECT_TRUE(Host::InterruptsEnabled());
    }
}

// Only a stall counts: a tick that comes every few wraps (the BIOS's
// square-wave setting wraps twice a tick) is waited for each time.
TEST_F(ToneTest, WrapsAreCountedAfreshForEachTick) {
    for (uint16_t perTick : {2, 5}) {
        SCOPED_TRACE(perTick);
        Reset();
        pit = FakePit{};
        pit.wrapsPerTick = perTick;
        pit.Install();
        const uint8_t tick = pit.Tick();
        PlayTone(800, 4);
        EXPECT_EQ(uint8_t(pit.Tick() - tick), 4);
        EXPECT_EQ(pit.log.back().tick, uint8_t(tick + 4));
        EXPECT_EQ(pit.port61 & 3, 0);
    }
}

}  // namespace
