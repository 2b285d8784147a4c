// The PC speaker, driven directly: timer channel 2 makes the square wave and
// times it, port 61h gates it to the speaker.
#pragma once
#include <stdint.h>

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

// Sounds `frequency` Hz for `duration` BIOS tick lengths (65,536 timer
// clocks, about 55 ms, each); a negative duration leaves the speaker on.
// Frequencies below LowestFrequency touch no port.
void PlayTone(uint16_t frequency, int16_t duration);
