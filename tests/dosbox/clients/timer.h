// What the timer clients (OPENTIME, BEEPRUN) share: port access, timer
// channel 0, the BIOS tick count, and IRQ 0 taken over by irq0.S's handler
// and given back.
#pragma once
#include "dosio.h"

extern "C" void irq0_handler();
extern "C" volatile u32 irq0_count, irq0_beeping;
extern "C" u16 irq0_every;
extern "C" u16 irq0_old[2];

namespace timer {

inline void out8(u16 port, u8 value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
inline u8 in8(u16 port) {
  u8 v;
  asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

// Channel 0's control word and reload: the high byte too when the control
// word's access bits ask for both.
inline void set_channel0(u8 control, u16 reload) {
  asm volatile("cli");
  out8(0x43, control);
  out8(0x40, static_cast<u8>(reload));
  if ((control & 0x30) == 0x30) out8(0x40, static_cast<u8>(reload >> 8));
  asm volatile("sti");
}
// As the BIOS sets it: mode 3, low then high byte, 65,536.
inline void reset_channel0() { set_channel0(0x36, 0); }

inline u32 bios_ticks() {
  u32 v;
  asm volatile("pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\tmovl %%es:0x6c, %0\n\tpopw %%es"
               : "=r"(v) : : "ax", "memory");
  return v;
}

inline void set_vector8(u16 off, u16 seg) {
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               : : "a"(0x2508), "r"(seg), "d"(off) : "cc", "memory");
}

// INT 08h to irq0_handler, handing every `every`-th interrupt on to the
// handler that was there (irq0_old).
inline void take_irq0(u16 every) {
  u16 seg, off;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(seg), "=b"(off) : "a"(0x3508) : "cc", "memory");
  irq0_old[0] = off;
  irq0_old[1] = seg;
  irq0_every = every;
  u16 cs;
  asm("movw %%cs, %0" : "=r"(cs));
  set_vector8(static_cast<u16>(reinterpret_cast<u32>(irq0_handler)), cs);
}
inline void give_back_irq0() { set_vector8(irq0_old[0], irq0_old[1]); }

}  // namespace timer
