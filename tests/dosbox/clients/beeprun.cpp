// BEEPRUN channel0 n path
//     sets timer channel 0 up one of four ways, opens path n times (INT 21h/
//     3Dh, each handle closed again) and prints OPENS=n, REDIRECTED=k (the
//     opens whose path came back with another first byte), IRQS=m (timer
//     interrupts from the first open to the end of the last) and TICKS=t
//     (how far the BIOS tick count moved). channel0 is
//       BIOS   channel 0 as it is;
//       READ   as it is, after one single-byte read of port 40h without a
//              latch, as a game that takes a random seed does (channel 0's
//              read byte pointer stays on the high byte: nothing is put
//              back);
//       Lnnn   mode 2, low byte only, reload nnn (1..255);
//       Wnnn   mode 2, low then high byte, reload nnn (1..65535).
//     IRQ 0 is taken over to count the interrupts; about every 65,536 /
//     reload-th goes on to the BIOS tick, every one for BIOS and READ.
//     After an L or W run, channel 0 is put back as the BIOS sets it (mode 3,
//     65,536), and IRQ 0 always.
// Exit code 0, 1 an open failed or was not redirected, 255 usage.
#include "timer.h"

namespace {

char path_buf[128];

int usage() {
  dos::put_line("usage: BEEPRUN BIOS|READ|Lnnn|Wnnn count path");
  return 255;
}

}  // namespace

extern "C" int main() {
  char* rest = dos::command_tail();
  char* words[3];
  for (char*& w : words) w = dos::next_word(&rest);
  u32 n = 0, reload = 0;
  if (!words[2] || !dos::parse_dec(words[1], &n) || n == 0) return usage();
  const char way = words[0][0] & ~0x20;
  u8 control = 0;
  if (dos::same_nocase(words[0], "BIOS") || dos::same_nocase(words[0], "READ")) {
  } else if ((way == 'L' || way == 'W') && dos::parse_dec(words[0] + 1, &reload) && reload != 0 &&
             reload <= (way == 'L' ? 255u : 65535u)) {
    control = way == 'L' ? 0x14 : 0x34;  // channel 0, mode 2, low byte only / both bytes
  } else {
    return usage();
  }
  u32 k = 0;
  for (; k < sizeof path_buf - 1 && words[2][k]; ++k) path_buf[k] = words[2][k];
  const char first = path_buf[0];

  timer::take_irq0(static_cast<u16>(reload ? (65536 + reload / 2) / reload : 1));
  if (control) timer::set_channel0(control, static_cast<u16>(reload));
  if (way == 'R') timer::in8(0x40);

  u32 redirected = 0;
  asm volatile("cli");
  const u32 irqs0 = irq0_count, ticks0 = timer::bios_ticks();
  asm volatile("sti");
  for (u32 i = 0; i < n; ++i) {
    path_buf[0] = first;
    u16 ax = 0x3d00;
    u8 failed;
    asm volatile("int $0x21\n\tsetc %0" : "=q"(failed), "+a"(ax) : "d"(path_buf) : "cc", "memory");
    if (!failed) {
      u16 close = 0x3e00;
      asm volatile("int $0x21" : "+a"(close) : "b"(ax) : "cc", "memory");
      if (path_buf[0] != first) ++redirected;
    }
  }
  asm volatile("cli");
  const u32 irqs = irq0_count - irqs0, ticks = timer::bios_ticks() - ticks0;
  asm volatile("sti");

  if (control) timer::reset_channel0();
  timer::give_back_irq0();

  dos::put("OPENS=");
  dos::put_dec(n);
  dos::newline();
  dos::put("REDIRECTED=");
  dos::put_dec(redirected);
  dos::newline();
  dos::put("IRQS=");
  dos::put_dec(irqs);
  dos::newline();
  dos::put("TICKS=");
  dos::put_dec(ticks);
  dos::newline();
  return redirected == n ? 0 : 1;
}
