// The tone: timer channel 2 makes the square wave and times it, port 61h
// gates it to the speaker; channel 0 is never touched.
#include "redirector/tone.h"
#include "platform/machine.h"
#include "support.h"

namespace {
using namespace zt;

using Event = FakePit::Event;
using Accesses = std::vector<std::pair<uint16_t, uint8_t>>;

constexpr int64_t TickLength = 65536;
// 89 half-waves of 800 Hz (count 1,487: 744 and 743 clocks).
constexpr int64_t Beep = 66172;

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
};

TEST_F(ToneTest, PlaysOneTickLengthAt800Hz) {
    PlayTone(800, 1);
    EXPECT_EQ(Of(pit.SpeakerEvents()), OneTone) << Describe(pit.SpeakerEvents());
    EXPECT_GE(pit.OnClocks(), Beep);
    EXPECT_LE(pit.OnClocks(), Beep + pit.step) << "ends at the poll after the 89th half-wave";

    // The wait is polls of channel 2 between the speaker's on and off: a
    // latch command and two reads, low then high, each with interrupts
    // held off. Channel 0 is not touched.
    size_t on = 0, off = 0;
    for (size_t i = 0; i < pit.log.size(); ++i) {
        const Event& e = pit.log[i];
        if (e.out && e.port == 0x61) ((e.value & 3) == 3 ? on : off) = i;
    }
    for (size_t i = 0; i < pit.log.size(); ++i) {
        const Event& e = pit.log[i];
        if (!(e.out && e.port == 0x43 && e.value == 0x80)) continue;
        EXPECT_GT(i, on);
        ASSERT_LT(i + 2, off);
        EXPECT_FALSE(e.interrupts);
        for (size_t k = 1; k <= 2; ++k) {
            EXPECT_EQ(Of({pit.log[i + k]})[0].first, In(0x42));
            EXPECT_FALSE(pit.log[i + k].interrupts);
        }
    }
    EXPECT_GT(pit.Latches(), 89);
    EXPECT_EQ(pit.Accesses(0x40), 0);
    EXPECT_TRUE(Host::InterruptsEnabled());
}

// A game that used channel 2 itself (low byte only, another mode, a read
// that left the byte pointer on the high byte) leaves the next tone right:
// the mode comes before the count every time.
TEST_F(ToneTest, EveryToneSetsTheModeBeforeTheCount) {
    PlayTone(800, 0);
    pit.Out(0x43, 0x90);
    pit.Out(0x42, 0x10);
    pit.In(0x42);
    pit.log.clear();
    pit.port61 = 0xB5;
    PlayTone(800, 1);
    EXPECT_EQ(Of(pit.SpeakerEvents()), OneTone) << Describe(pit.SpeakerEvents());
    EXPECT_GE(pit.OnClocks(), Beep);
    EXPECT_LE(pit.OnClocks(), Beep + pit.step);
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
        EXPECT_LE(waited, c.lengths * Beep + pit.step);
        EXPECT_EQ(pit.port61, c.leftOn ? 0xB7 : 0xB4);
    }
}

// However often the wait gets to poll (interrupt handlers take their
// time between two polls), the tone lasts one tick length; with the gate
// low before, it starts counting when the speaker goes on. Polls further
// apart than a half-wave miss restarts, which only makes it longer.
TEST_F(ToneTest, LastsOneTickLengthHoweverOftenItPolls) {
    struct Case {
        uint32_t step;
        uint8_t port61;
    } cases[] = {{1, 0xB5}, {12, 0xB5}, {12, 0xB0}, {100, 0xB5}, {700, 0xB5}, {700, 0xB0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " clocks a poll, 61h " << std::hex << int(c.port61));
        Fresh();
        pit.step = c.step;
        pit.port61 = c.port61;
        PlayTone(800, 1);
        EXPECT_EQ(pit.port61 & 3, 0) << "the speaker is off";
        EXPECT_GE(pit.OnClocks(), Beep);
        EXPECT_LE(pit.OnClocks(), Beep + c.step);
        EXPECT_EQ(pit.Accesses(0x40), 0);
    }
    for (uint32_t step : {800, 1487, 3000}) {
        SCOPED_TRACE(testing::Message() << step << " clocks a poll");
        Fresh();
        pit.step = step;
        PlayTone(800, 1);
        EXPECT_EQ(pit.port61 & 3, 0) << "the speaker is off";
        EXPECT_GE(pit.OnClocks(), Beep);
    }
}

// One tick length is promised at 800 Hz; at every other frequency the
// tone still ends, after about one while the polls come within a
// half-wave, later when they do not (65,535 Hz: 9 clocks).
TEST_F(ToneTest, EndsAtEveryFrequency) {
    for (uint16_t frequency : {37, 100, 440, 1000, 5000, 20000, 65535}) {
        for (uint32_t step : {3, 12}) {
            SCOPED_TRACE(testing::Message() << frequency << " Hz, " << step << " clocks a poll");
            Fresh();
            pit.step = step;
            PlayTone(frequency, 1);
            EXPECT_EQ(pit.port61 & 3, 0) << "the speaker is off";
            const uint32_t halfWave = 1190000 / frequency / 2;
            EXPECT_GE(pit.OnClocks(), TickLength);
            if (step < halfWave) {
                EXPECT_LE(pit.OnClocks(), TickLength + 2 * halfWave + step);
            }
        }
    }
}

// Another program that changes channel 2 or its gate during the tone (a
// speaker driver in a timer handler) may make it shorter or longer, but
// the wait ends within two tick lengths, also when channel 2 stops.
TEST_F(ToneTest, EndsWithinTwoTickLengthsWhateverAnotherProgramDoes) {
    struct Case {
        const char* name;
        std::function<void(FakePit&)> meddle;
    } cases[] = {
        {"gate dropped", [](FakePit& p) { p.Out(0x61, uint8_t(p.port61 & ~1)); }},
        {"the same count read again and again", [](FakePit& p) { p.Stop(); }},
        {"a control word and no count", [](FakePit& p) { p.Out(0x43, 0xB6); }},
        {"a lower note of its own", [](FakePit& p) {
             p.Out(0x43, 0xB6);
             p.Out(0x42, 0xA0);  // 4,000
             p.Out(0x42, 0x0F);
         }},
        {"a higher note of its own", [](FakePit& p) {
             p.Out(0x43, 0xB6);
             p.Out(0x42, 0xF4);  // 500
             p.Out(0x42, 0x01);
         }},
        {"rate generator at count 1,400", [](FakePit& p) {
             p.Out(0x43, 0xB4);
             p.Out(0x42, 0x78);
             p.Out(0x42, 0x05);
         }},
        {"one single-byte read", [](FakePit& p) { p.In(0x42); }},
        {"gate toggled", [](FakePit& p) {
             p.Out(0x61, uint8_t(p.port61 & ~1));
             p.Out(0x61, uint8_t(p.port61 | 1));
         }},
    };
    for (int64_t at : {int64_t(12), int64_t(20000)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at clock " << at);
            Fresh();
            bool done = false;
            pit.onPoll = [&](FakePit& p) {
                if (!done && int64_t(p.clock) >= at) c.meddle(p);
                done = done || int64_t(p.clock) >= at;
            };
            PlayTone(800, 1);
            EXPECT_EQ(pit.port61 & 3, 0) << "gate and speaker off";
            EXPECT_GT(pit.OnClocks(), 0);
            EXPECT_LE(pit.OnClocks(), 2 * TickLength);
            EXPECT_TRUE(Host::InterruptsEnabled());
        }
    }
}

}  // namespace
