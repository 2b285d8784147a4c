// EXITWITH n   ends with exit code n (0..255); prints nothing.
// EXITWITH /H  never ends (for checking the rig's time bound).
#include "dosio.h"

extern "C" int main() {
  char* tail = dos::command_tail();
  if (dos::same_nocase(tail, "/H")) {
    asm volatile("sti\n1: hlt\n jmp 1b");
  }
  u32 code;
  if (!dos::parse_dec(tail, &code) || code > 255) {
    dos::put_line("usage: EXITWITH n (0..255) | EXITWITH /H");
    return 255;
  }
  return static_cast<int>(code);
}
