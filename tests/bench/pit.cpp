#include "pit.h"

namespace bench {

namespace {

// Mode 3 as the data sheet has it, `t` clocks after the count `n` was
// loaded: OUT high for the first half-wave, (n + 1) / 2 clocks, low for the
// second, n / 2. Each half-wave starts at n; an odd count goes n - 1 on the
// first clock of the high half and n - 3 on that of the low one, then down
// by two a clock to 2 before the next half-wave.
uint16_t SquareWave(uint32_t n, uint64_t t, bool* high = nullptr) {
  const uint32_t phase = uint32_t(t % n), first = (n + 1) / 2;
  const bool up = phase < first;
  if (high) *high = up;
  const uint32_t k = up ? phase : phase - first;
  if (k == 0) return uint16_t(n);
  return uint16_t((n & ~1u) - 2 * k + ((n & 1) && up ? 2 : 0));
}

}  // namespace

bool Pit::Out(int ch, uint64_t clk) const {
  const Channel& c = ch_[ch];
  bool high = true;
  if (c.mode == 3) SquareWave(c.reload, clk - c.start, &high);
  return high;
}

uint16_t Pit::Count(int ch, uint64_t instr) const {
  const Channel& c = ch_[ch];
  if (!c.counting) return c.held;
  if (ch == 2 && !(port61_ & 1)) return gateLowCount_;
  const uint64_t t = Clock(instr) - c.start;
  switch (c.mode) {
    case 0:  // counts down once, then wraps on through 0FFFFh
      return uint16_t(c.reload - t);
    case 3:
      return SquareWave(c.reload, t);
    default:  // rate generator: reload .. 1
      return uint16_t(c.reload - (t % c.reload));
  }
}

uint8_t Pit::Read(uint16_t port, uint64_t instr) {
  if (port == 0x61) {
    // Bit 4 toggles with memory refresh (every ~15 us, 18 clocks); bit 5 is
    // channel 2's output.
    const uint64_t clk = Clock(instr);
    const bool out2 = (port61_ & 1) && Out(2, clk);
    return uint8_t((port61_ & 0x0F) | ((clk / 18) & 1 ? 0x10 : 0) | (out2 ? 0x20 : 0));
  }
  if (port < 0x40 || port > 0x42) return 0xFF;
  Channel& c = ch_[port - 0x40];
  if (c.statusLatched) {
    c.statusLatched = false;
    return c.status;
  }
  const uint16_t v = c.latched ? c.latch : Count(port - 0x40, instr);
  uint8_t out;
  if (c.access == 1) {
    out = uint8_t(v);
    c.latched = false;
  } else if (c.access == 2) {
    out = uint8_t(v >> 8);
    c.latched = false;
  } else {
    // One pointer for latched and live reads alike; a latch is released by
    // the read of its high byte.
    out = c.readHigh ? uint8_t(v >> 8) : uint8_t(v);
    if (c.readHigh) c.latched = false;
    c.readHigh = !c.readHigh;
  }
  return out;
}

void Pit::Write(uint16_t port, uint8_t value, uint64_t instr) {
  if (port == 0x61) {
    const bool wasOn = SpeakerOn();
    const bool gateWas = port61_ & 1;
    if (gateWas && !(value & 1)) gateLowCount_ = Count(2, instr);
    port61_ = value;
    if (!gateWas && (value & 1)) ch_[2].start = Clock(instr);  // rising gate restarts
    if (SpeakerOn() != wasOn) speaker_.push_back({instr, SpeakerOn(), ch_[2].reload});
    return;
  }
  if (port == 0x43) {
    const int sel = value >> 6;
    if (sel == 3) {  // 8254 read-back: bit 5 clear latches the counts selected,
                     // bit 4 clear their status (OUT, access, mode)
      for (int ch = 0; ch < 3; ++ch) {
        Channel& c = ch_[ch];
        if (!(value & (2 << ch))) continue;
        if (!(value & 0x20) && !c.latched) {
          c.latch = Count(ch, instr);
          c.latched = true;
        }
        if (!(value & 0x10) && !c.statusLatched) {
          c.status = uint8_t((Out(ch, Clock(instr)) ? 0x80 : 0) | c.access << 4 | c.mode << 1);
          c.statusLatched = true;
        }
      }
      return;
    }
    Channel& c = ch_[sel];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command: the read pointer stays
      if (!c.latched) {
        c.latch = Count(sel, instr);
        c.latched = true;
      }
      return;
    }
    // A control word: the counter stops until its new count is written.
    c.held = Count(sel, instr);
    c.counting = false;
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode -= 4;
    c.writeHigh = c.readHigh = c.latched = c.statusLatched = false;
    return;
  }
  if (port < 0x40 || port > 0x42) return;
  Channel& c = ch_[port - 0x40];
  auto load = [&](uint16_t v) {
    c.reload = v ? v : 0x10000;
    c.start = Clock(instr);
    c.counting = true;
    // With its gate low, channel 2 holds the count it was given.
    if (&c == &ch_[2] && !(port61_ & 1)) gateLowCount_ = uint16_t(c.reload);
  };
  if (c.access == 1) {
    load(value);
  } else if (c.access == 2) {
    load(uint16_t(value << 8));
  } else if (!c.writeHigh) {
    c.pendingLow = value;
    c.writeHigh = true;
  } else {
    load(uint16_t(value << 8 | c.pendingLow));
    c.writeHigh = false;
  }
}

}  // namespace bench
