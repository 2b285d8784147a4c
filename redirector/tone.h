// The PC speaker, driven directly: timer channel 2 makes the square wave,
// port 61h gates it to the speaker, and timer channel 0, which runs the BIOS
// tick, times it.
#pragma once
#include <stdint.h>

constexpr uint16_t TimerMode = 0x43;
constexpr uint16_t TimerChannel0 = 0x40;
constexpr uint16_t TimerChannel2 = 0x42;
constexpr uint16_t SpeakerPort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t ToneMode = 0xB6;
// Latches channel 0's count for reading.
constexpr uint8_t LatchChannel0 = 0x00;
// 8254 read-back: the status of channel 0 alone, its count not latched.
constexpr uint8_t ReadBackChannel0Status = 0xE2;
constexpr uint16_t LowestFrequency = 37;
constexpr uint32_t ToneDividend = 1190000;

// Sounds `frequency` Hz for `duration` BIOS tick lengths (65,536 timer
// clocks, about 55 ms, each); a negative duration leaves the speaker on.
// Frequencies below LowestFrequency touch no port.
void PlayTone(uint16_t frequency, int16_t duration);
