// TICKRATE divisor  reprograms timer channel 0 (IRQ 0, the BIOS tick) to
//                   1193182 / divisor Hz (0 = 65536, the usual 18.2 Hz)
//                   and prints DIVISOR=n. With a fast tick, ZOT's one-tick
//                   beep per redirected open takes about a millisecond
//                   instead of 55, so long open runs finish quickly.
// Exit code 0, 255 usage.
#include "dosio.h"

namespace {

void out8(u16 port, u8 value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

}  // namespace

extern "C" int main() {
  u32 divisor;
  if (!dos::parse_dec(dos::command_tail(), &divisor) || divisor > 65535) {
    dos::put_line("usage: TICKRATE divisor (0..65535, 0 = 65536)");
    return 255;
  }
  asm volatile("cli");
  out8(0x43, 0x36);  // channel 0, low then high byte, mode 3, binary
  out8(0x40, static_cast<u8>(divisor));
  out8(0x40, static_cast<u8>(divisor >> 8));
  asm volatile("sti");
  dos::put("DIVISOR=");
  dos::put_dec(divisor);
  dos::newline();
  return 0;
}
