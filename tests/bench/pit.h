// 8253/8254 programmable interval timer and the port 61h speaker bits, as
// far as programs on a PC use them: channel 0 as a readable down-counter
// (latch command, or the 8254's read-back of counts and status), channel 2
// as the speaker's tone generator, gated by port 61h bit 0. Time is the
// bench's instruction count divided by instructions-per-clock.
//
// Where the data sheet leaves it open, the model does what DOSBox does:
// each counter has one read byte pointer, shared by latched and live reads,
// that only a control word for that counter puts back on the low byte; a
// latch command leaves it where it is. After one single-byte read of a
// counter in low-then-high access, every later latched pair comes back
// byte-swapped.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

class Pit {
 public:
  // `clocksPerInstr` clocks pass every `instrPerClock` instructions.
  explicit Pit(uint32_t instrPerClock = 1, uint32_t clocksPerInstr = 1)
      : perClock_(instrPerClock ? instrPerClock : 1), clocksPer_(clocksPerInstr ? clocksPerInstr : 1) {}

  // Port 40h-43h and 61h, one byte.
  uint8_t Read(uint16_t port, uint64_t instr);
  void Write(uint16_t port, uint8_t value, uint64_t instr);

  struct Channel {
    uint32_t reload = 0x10000;  // 0 written means 65536
    uint8_t mode = 3;
    uint8_t access = 3;         // 1 low, 2 high, 3 low then high
    bool writeHigh = false;     // next data write is the high byte
    bool readHigh = false;      // the read byte pointer
    bool latched = false;
    uint16_t latch = 0;
    bool statusLatched = false;  // read-back status, read before the count
    uint8_t status = 0;
    bool counting = true;       // false from a control word until its count
    uint16_t held = 0;          // the count read while not counting
    uint64_t start = 0;         // clock the count (re)started at
    uint8_t pendingLow = 0;
  };
  const Channel& channel(int ch) const { return ch_[ch]; }
  uint16_t Count(int ch, uint64_t instr) const;

  uint8_t port61() const { return port61_; }
  bool SpeakerOn() const { return (port61_ & 3) == 3; }
  // Tone frequency in Hz while the speaker is on, from channel 2's divisor.
  double ToneHz() const { return 1193182.0 / ch_[2].reload; }

  struct SpeakerEvent {
    uint64_t instr;
    bool on;
    uint32_t divisor;  // channel 2 reload at that moment
  };
  const std::vector<SpeakerEvent>& speaker() const { return speaker_; }
  void ClearSpeakerLog() { speaker_.clear(); }

 private:
  uint64_t Clock(uint64_t instr) const { return instr * clocksPer_ / perClock_; }
  bool Out(int ch, uint64_t clk) const;

  uint32_t perClock_;
  uint32_t clocksPer_;
  Channel ch_[3];
  uint8_t port61_ = 0;
  uint16_t gateLowCount_ = 0;  // channel 2 count frozen while its gate is low
  std::vector<SpeakerEvent> speaker_;
};

}  // namespace bench
