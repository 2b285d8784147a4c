// The PC speaker, driven directly: timer channel 2 makes the square wave,
// port 61h gates it to the speaker, the BIOS tick count times it.
#pragma once
#include <stdint.h>
#include "platform/segment.h"

RESIDENT_EXTERN(uint8_t, SpeakerReady);

constexpr uint16_t TimerMode = 0x43;
constexpr uint16_t TimerChannel0 = 0x40;
constexpr uint16_t TimerChannel2 = 0x42;
constexpr uint16_t SpeakerPort = 0x61;
constexpr uint16_t LowestFrequency = 37;
constexpr uint32_t ToneDividend = 1190000;
// Channel 0 wraps this often before a stalled BIOS tick gives up the wait:
// three tick lengths with the BIOS's square-wave setting, six in rate mode.
constexpr uint16_t StalledTickWraps = 6;

// Sounds `frequency` Hz for `duration` timer ticks; a negative duration
// leaves the speaker on.
void PlayTone(uint16_t frequency, int16_t duration);
