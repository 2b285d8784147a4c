// The PC speaker, driven directly: timer channel 2 makes the square wave and
// times it, port 61h gates it to the speaker.
#pragma once
#include <stdint.h>
#include "platform/machine.h"

constexpr uint16_t TimerMode = 0x43;
constexpr uint16_t TimerChannel2 = 0x42;
constexpr uint16_t SpeakerPort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t ToneMode = 0xB6;
// Latches channel 2's count for reading.
constexpr uint8_t LatchChannel2 = 0x80;
constexpr uint16_t LowestFrequency = 37;
constexpr uint32_t ToneDividend = 1190000;
// One BIOS tick length in timer clocks.
constexpr uint32_t TickClocks = 65536;

namespace Tone {

ALWAYS_INLINE void SetSpeaker(bool on) {
    uint8_t value = Machine::PortIn(SpeakerPort);
    value = on ? uint8_t(value | 0x03) : uint8_t(value & 0xFC);
    Machine::IoDelay();
    Machine::PortOut(SpeakerPort, value);
}

}  // namespace Tone

// Sounds `frequency` Hz for `duration` BIOS tick lengths (65,536 timer
// clocks, about 55 ms, each); a negative duration leaves the speaker on.
// Frequencies below LowestFrequency touch no port. Inline: its one resident
// call passes constants, and the divide and the tests on them go.
ALWAYS_INLINE void PlayTone(uint16_t frequency, int16_t duration) {
    if (frequency < LowestFrequency) return;
    uint16_t count = uint16_t(ToneDividend / frequency);
    // The mode every time: a game may have used channel 2 in between. The
    // control word also puts channel 2's read byte pointer on the low byte,
    // where each latched pair read below leaves it again.
    Machine::PortOut(TimerMode, ToneMode);
    Machine::PortOut(TimerChannel2, uint8_t(count));
    Machine::IoDelay();
    Machine::PortOut(TimerChannel2, uint8_t(count >> 8));
    // Gate (bit 0) and speaker on before the first poll: with its gate low,
    // channel 2 may not count.
    Tone::SetSpeaker(true);

    // The tone times itself on channel 2, whatever runs channel 0. In mode 3
    // the count runs down by two a clock and starts again at `count` every
    // half-wave, about count / 2 clocks (at 800 Hz the count is 1,487 and
    // the half-waves 744 and 743 clocks); a restart shows as a count above
    // the one read before. Each restart seen between two reads is worth
    // `count` half clocks, and the wait ends once they make up 2 x 65,536
    // a tick length: at 800 Hz after 89 half-waves, 66,172 clocks. A poll
    // that comes a half-wave late misses a restart, which only makes the
    // tone longer.
    uint16_t ticks = uint16_t(duration);
    if (duration < 0) ticks = uint16_t(-ticks);
    if (ticks != 0) {
        // One short of the total, which for 32,768 ticks needs 33 bits: the
        // borrow comes when the restarts reach the total.
        uint32_t left = (uint32_t(ticks) << 17) - 1;
        uint16_t last = count;
        uint8_t still = 0;
        for (;;) {
            uint16_t now = Machine::LatchedTimerCount(LatchChannel2, TimerChannel2);
            // Above our count: another program has reprogrammed channel 2.
            if (now > count) break;
            // The same count 256 reads in a row: channel 2 has stopped, as
            // it does when another program takes its gate away.
            if (now != last) {
                still = 0;
            } else if (++still == 0) {
                break;
            }
            bool restart = now > last;
            last = now;
            if (restart && __builtin_sub_overflow(left, uint32_t(count), &left)) break;
        }
    }

    if (duration >= 0) Tone::SetSpeaker(false);
}

