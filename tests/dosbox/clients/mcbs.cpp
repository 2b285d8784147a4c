// MCBS   prints DOS's memory chain from its first block (the word before
//        the list of lists, INT 21h 52h), upper memory linked in for the
//        walk where DOS can (5803h; the link state is put back after): a
//        line a block, `SSSS OOOO NNNN` (the MCB's segment, the owner, the
//        size in paragraphs, in hex), with ` ENV=EEEE` (the word at 2Ch)
//        after a block that is its owner's PSP; then PSP= its own PSP.
// Exit code 0, 1 the chain is broken (a block that is neither 'M' nor 'Z').
#include "dosio.h"

namespace {

using dos::own_psp;
using dos::peek16;
using dos::peek8;

u16 first_mcb() {
  u16 seg, off;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(seg), "=b"(off)
               : "a"(0x5200)
               : "cc", "memory");
  return peek16(seg, static_cast<u16>(off - 2));
}

// The upper memory link state (5802h), or -1 when DOS has none.
int link_state() {
  u16 ax = 0x5802;
  bool cf;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : : "memory");
  return cf ? -1 : (ax & 0xff);
}

void set_link(int on) {
  u16 ax = 0x5803;
  asm volatile("int $0x21" : "+a"(ax) : "b"(static_cast<u16>(on)) : "cc", "memory");
}

}  // namespace

extern "C" int main() {
  const int linked = link_state();
  if (linked >= 0) set_link(1);
  int code = 0;
  for (u16 mcb = first_mcb();;) {
    const u8 type = peek8(mcb, 0);
    if (type != 'M' && type != 'Z') {
      dos::put("BROKEN ");
      dos::put_hex(mcb, 4);
      dos::newline();
      code = 1;
      break;
    }
    const u16 owner = peek16(mcb, 1), size = peek16(mcb, 3);
    dos::put_hex(mcb, 4);
    dos::put_char(' ');
    dos::put_hex(owner, 4);
    dos::put_char(' ');
    dos::put_hex(size, 4);
    const u16 block = static_cast<u16>(mcb + 1);
    if (owner == block && peek16(block, 0) == 0x20CD) {
      dos::put(" ENV=");
      dos::put_hex(peek16(block, 0x2C), 4);
    }
    dos::newline();
    if (type == 'Z') break;
    mcb = static_cast<u16>(block + size);
  }
  if (linked >= 0) set_link(linked);
  dos::put("PSP=");
  dos::put_hex(own_psp(), 4);
  dos::newline();
  return code;
}
