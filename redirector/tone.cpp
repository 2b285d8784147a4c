#include "redirector/tone.h"
#include "platform/machine.h"

RESIDENT_VAR(uint8_t, SpeakerReady);

namespace {

// Channel 0's current count, latched and read with interrupts held off so
// that no interrupt handler's own read of the timer comes in between.
RESIDENT_CODE uint16_t ReadChannel0() {
    Machine::DisableInterrupts();
    Machine::PortOut(TimerMode, 0x00);
    uint8_t low = Machine::PortIn(TimerChannel0);
    uint8_t high = Machine::PortIn(TimerChannel0);
    Machine::EnableInterrupts();
    return uint16_t(high << 8 | low);
}

// Waits for the low byte of the BIOS tick count to change. Gives up (false)
// when channel 0 has wrapped StalledTickWraps times without a change: the
// timer interrupt is not being taken.
RESIDENT_CODE bool WaitTickChange() {
    const uint8_t start = Machine::FarRead8(0x0040, 0x006C);
    uint16_t wraps = 0;
    uint16_t last = ReadChannel0();
    while (Machine::FarRead8(0x0040, 0x006C) == start) {
        uint16_t now = ReadChannel0();
        if (now > last && ++wraps == StalledTickWraps) return false;
        last = now;
    }
    return true;
}

RESIDENT_CODE void SetSpeaker(bool on) {
    uint8_t value = Machine::PortIn(SpeakerPort);
    value = on ? uint8_t(value | 0x03) : uint8_t(value & 0xFC);
    Machine::IoDelay();
    Machine::PortOut(SpeakerPort, value);
}

}  // namespace

RESIDENT_CODE void PlayTone(uint16_t frequency, int16_t duration) {
    if (SpeakerReady == 0) {
        SpeakerReady = 0xFF;
        Machine::PortOut(TimerMode, 0xB6);
    }
    if (frequency < LowestFrequency) return;
    uint16_t count = uint16_t(ToneDividend / frequency);
    Machine::PortOut(TimerChannel2, uint8_t(count));
    Machine::IoDelay();
    Machine::PortOut(TimerChannel2, uint8_t(count >> 8));
    SetSpeaker(true);

    uint16_t ticks = duration < 0 ? uint16_t(-int32_t(duration)) : uint16_t(duration);
    for (uint16_t i = 0; i < ticks; ++i)
        if (!WaitTickChange()) break;

    if (duration >= 0) SetSpeaker(false);
}
