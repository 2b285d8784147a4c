#include "redirector/tone.h"
#include "platform/machine.h"

namespace {

// Channel 0's current count, latched and read with interrupts held off so
// that no interrupt handler's own access to the timer comes in between.
RESIDENT_CODE uint16_t ReadChannel0() {
    Machine::DisableInterrupts();
    Machine::PortOut(TimerMode, LatchChannel0);
    uint8_t low = Machine::PortIn(TimerChannel0);
    uint8_t high = Machine::PortIn(TimerChannel0);
    Machine::EnableInterrupts();
    return uint16_t(high << 8 | low);
}

// 1 when channel 0 counts two a clock (square wave, mode 3), 0 when it
// counts one (rate generator, mode 2): bit 1 of the 8254's status is the
// low bit of the mode. The BIOS sets mode 3; a game may have set either,
// at any reload.
RESIDENT_CODE uint8_t Channel0CountsPerClockShift() {
    Machine::DisableInterrupts();
    Machine::PortOut(TimerMode, ReadBackChannel0Status);
    uint8_t status = Machine::PortIn(TimerChannel0);
    Machine::EnableInterrupts();
    return uint8_t(status >> 1 & 1);
}

// Waits while channel 0 counts down 65,536: one BIOS tick length in the
// rate generator's mode, half of one in the square wave's. Each poll adds
// how far the count went down since the last; where it has gone back up to
// the reload, only the part down to the reload is added, and the little
// that ran on after it is left out, so the wait never ends early. A channel
// that reads the same count 65,536 polls in a row has stopped counting and
// ends the wait too.
__attribute__((noinline)) RESIDENT_CODE void WaitCounts() {
    uint16_t elapsed = 0, still = 0, last = 0;
    for (;;) {
        uint16_t now = ReadChannel0();
        uint16_t moved = now <= last ? uint16_t(last - now) : last;
        last = now;
        if (moved != 0) {
            still = 0;
            if (__builtin_add_overflow(elapsed, moved, &elapsed)) return;
        } else if (++still == 0) {
            return;
        }
    }
}

RESIDENT_CODE void SetSpeaker(bool on) {
    uint8_t value = Machine::PortIn(SpeakerPort);
    value = on ? uint8_t(value | 0x03) : uint8_t(value & 0xFC);
    Machine::IoDelay();
    Machine::PortOut(SpeakerPort, value);
}

}  // namespace

RESIDENT_CODE void PlayTone(uint16_t frequency, int16_t duration) {
    if (frequency < LowestFrequency) return;
    uint16_t count = uint16_t(ToneDividend / frequency);
    // The mode every time: a game may have used channel 2 in between.
    Machine::PortOut(TimerMode, ToneMode);
    Machine::PortOut(TimerChannel2, uint8_t(count));
    Machine::IoDelay();
    Machine::PortOut(TimerChannel2, uint8_t(count >> 8));
    SetSpeaker(true);

    // One tick length is 65,536 timer clocks whatever the reload.
    uint32_t ticks = duration < 0 ? uint32_t(-int32_t(duration)) : uint32_t(duration);
    for (uint32_t n = ticks << Channel0CountsPerClockShift(); n != 0; --n) WaitCounts();

    if (duration >= 0) SetSpeaker(false);
}
