// OPENTIME mode divisor every path
//     sets timer channel 0 (IRQ 0) to `mode` (2 or 3) with `divisor`
//     (1..65535) and takes IRQ 0 over, handing only every `every`-th
//     interrupt to the BIOS tick (0: none, the tick stalls), as a game
//     with a fast timer does. Then it opens path once (INT 21h/3Dh) and
//     prints OPEN=OK or OPEN=ERR code, IRQS=n (timer interrupts during the
//     open), BEEP=n (timer clocks the speaker was on: the interrupts that
//     found it on, times the divisor, so to within one divisor) and TICKS=n
//     (how far the BIOS tick count moved). Channel 0 and IRQ 0 are put back
//     as the BIOS had them.
// Exit code 0, 1 the open failed, 255 usage.
#include "timer.h"

extern "C" int main() {
  char* rest = dos::command_tail();
  char* words[4];
  for (char*& w : words) w = dos::next_word(&rest);
  u32 mode, divisor, every;
  if (!words[3] || !dos::parse_dec(words[0], &mode) || (mode != 2 && mode != 3) ||
      !dos::parse_dec(words[1], &divisor) || divisor == 0 || divisor > 65535 ||
      !dos::parse_dec(words[2], &every) || every > 65535) {
    dos::put_line("usage: OPENTIME mode(2|3) divisor(1..65535) every(0..65535) path");
    return 255;
  }

  timer::take_irq0(static_cast<u16>(every));
  timer::set_channel0(static_cast<u8>(0x30 | mode << 1), static_cast<u16>(divisor));  // low then high byte

  asm volatile("cli");
  const u32 irqs0 = irq0_count, beeping0 = irq0_beeping;
  const u32 ticks0 = timer::bios_ticks();
  asm volatile("sti");
  u16 ax = 0x3d00;
  u8 failed;
  asm volatile("int $0x21\n\tsetc %0" : "=q"(failed), "+a"(ax) : "d"(words[3]) : "cc", "memory");
  asm volatile("cli");
  const u32 irqs = irq0_count - irqs0, beeping = irq0_beeping - beeping0;
  const u32 ticks = timer::bios_ticks() - ticks0;
  asm volatile("sti");

  timer::reset_channel0();
  timer::give_back_irq0();
  if (!failed) {
    u16 close = 0x3e00;
    asm volatile("int $0x21" : "+a"(close) : "b"(ax) : "cc", "memory");
  }

  dos::put(failed ? "OPEN=ERR " : "OPEN=OK");
  if (failed) dos::put_dec(ax);
  dos::newline();
  dos::put("IRQS=");
  dos::put_dec(irqs);
  dos::newline();
  dos::put("BEEP=");
  dos::put_dec(beeping * divisor);
  dos::newline();
  dos::put("TICKS=");
  dos::put_dec(ticks);
  dos::newline();
  return failed ? 1 : 0;
}
