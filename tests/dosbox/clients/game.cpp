// GAME [mission]  a stand-in for the CD's game, for the demo: loads a
//                 mission (M01 unless named) the way the game does, opening
//                 X:\MISSION\<mission>.QMF and .BRF on the current drive X
//                 (the CD) with INT 21h function 3Dh, and says for each file
//                 which drive DOS opened it from and what it holds. ZOT beeps
//                 once for each path it sends to the hard drive, and the path
//                 buffer then names that drive: the last line counts them.
// Exit code 0, 1 a file did not open, 255 usage.
#include "dosio.h"

namespace {

const u32 kNameMax = 8;
const u32 kTextMax = 60;

char path[32];
u8 text[kTextMax];

bool open_file(u16* handle) {
  u16 ax = 0x3d00;
  bool cf;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "d"(path) : "memory");
  *handle = ax;
  return !cf;
}

// The file's first line, at most kTextMax bytes.
u32 read_text(u16 handle) {
  u16 ax = 0x3f00;
  bool cf;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "b"(handle), "c"(kTextMax), "d"(text) : "memory");
  u16 close = 0x3e00;
  asm volatile("int $0x21" : "+a"(close) : "b"(handle) : "cc", "memory");
  if (cf) return 0;
  u32 n = 0;
  while (n < ax && text[n] != '\r' && text[n] != '\n') ++n;
  return n;
}

char current_drive() {
  u16 ax = 0x1900;
  asm volatile("int $0x21" : "+a"(ax) : : "cc");
  return static_cast<char>('A' + (ax & 0xff));
}

// Loads one file of the mission; true when it opened. *moved: the path
// buffer names another drive afterwards.
bool load(char drive, const char* mission, const char* ext, bool* moved) {
  u32 n = 0;
  path[n++] = drive;
  for (const char* s = ":\\MISSION\\"; *s; ++s) path[n++] = *s;
  for (const char* s = mission; *s; ++s) path[n++] = *s;
  for (const char* s = ext; *s; ++s) path[n++] = *s;
  path[n] = 0;

  dos::put("  ");
  dos::put(path);
  u16 handle;
  const bool ok = open_file(&handle);
  *moved = path[0] != drive;
  if (!ok) {
    dos::put("  not found (DOS error ");
    dos::put_dec(handle);
    dos::put_line(")");
    return false;
  }
  dos::put("  from ");
  dos::put_char(path[0]);
  dos::put(":  ");
  dos::put_escaped(text, read_text(handle));
  dos::newline();
  return true;
}

}  // namespace

extern "C" int main() {
  char* tail = dos::command_tail();
  const char* word = dos::next_word(&tail);
  const char* mission = word ? word : "M01";
  u32 len = 0;
  while (mission[len]) ++len;
  if (len > kNameMax || *tail) {
    dos::put_line("usage: GAME [mission]   (a name of up to 8 letters; M01 unless named)");
    return 255;
  }

  const char drive = current_drive();
  dos::put("Stand-in game: loading mission ");
  dos::put_line(mission);
  bool moved_qmf, moved_brf;
  bool ok = load(drive, mission, ".QMF", &moved_qmf);
  ok = load(drive, mission, ".BRF", &moved_brf) && ok;
  const u32 moved = (moved_qmf ? 1 : 0) + (moved_brf ? 1 : 0);

  if (moved == 0) {
    dos::put_line("No beep: nothing was read from the hard drive.");
  } else {
    dos::put("ZOT beeped ");
    dos::put(moved == 1 ? "once" : "twice");
    dos::put(": it sent ");
    dos::put(moved == 1 ? "one file" : "both files");
    dos::put_line(" to the hard drive.");
  }
  return ok ? 0 : 1;
}
