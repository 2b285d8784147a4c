// HOOKER: hooks INT 21h with a plain far-jump chain to the previous
// handler, prints HOOKED and stays resident (INT 21h function 31h).
#include "dosio.h"

extern "C" char hook21[];
extern "C" u16 old21[2];
extern "C" char _end[];

extern "C" int main() {
  u16 seg, off;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(seg), "=b"(off)
               : "a"(0x3521)
               : "cc", "memory");
  old21[0] = off;
  old21[1] = seg;
  asm volatile("int $0x21" : : "a"(0x2521), "d"(hook21) : "cc", "memory");
  dos::put_line("HOOKED");
  // Keep the PSP and the whole image: everything up to _end.
  const u16 paragraphs = static_cast<u16>((reinterpret_cast<u32>(_end) + 15) >> 4);
  asm volatile("int $0x21" : : "a"(0x3100), "d"(paragraphs) : "memory");
  return 0;
}
