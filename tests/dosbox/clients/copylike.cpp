// COPYLIKE source destination
//     copies one file the way FreeDOS's shell COPY does: it creates the
//     destination first (INT 21h/3Ch, which empties an existing file), then
//     opens the source (3Dh, read only). When the source does not open it
//     closes the destination and deletes it (41h); otherwise it copies the
//     bytes (3Fh, 40h) and closes both. The destination is a file name, not
//     a folder. One line a step:
//       CREATE=OK handle | CREATE=ERR code    the destination
//       PATH=source                           the source's path buffer after the open
//       OPEN=OK handle | OPEN=ERR code        the source
//       COPIED=bytes                          copied, both closed
//       READ=ERR code | WRITE=ERR code | WRITE=SHORT n   a copy that broke off
//       DELETED=destination | DELETED=ERR code           after a failed open
// Exit code 0 copied, 1 the source did not open, 2 the destination could
// not be made, 3 a read or write failed, 255 usage.
#include "dosio.h"

namespace {

u8 buf[4096];

// Function ah with DS:DX = path and CX = cx; AX back, *cf the carry.
u16 path_call(u8 ah, u8 al, const char* path, u16 cx, bool* cf) {
  u16 ax = static_cast<u16>(ah << 8 | al);
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(*cf) : "d"(path), "c"(cx) : "memory");
  return ax;
}

// Read (3Fh) or write (40h) of n bytes of buf on a handle.
u16 handle_call(u8 ah, u16 handle, u16 n, bool* cf) {
  u16 ax = static_cast<u16>(ah << 8);
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(*cf) : "b"(handle), "c"(n), "d"(buf) : "memory");
  return ax;
}

void close(u16 handle) {
  u16 ax = 0x3e00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
}

// KEY=OK n or KEY=ERR n, a line.
void put_result(const char* key, bool failed, u32 value) {
  dos::put(key);
  dos::put(failed ? "=ERR " : "=OK ");
  dos::put_dec(value);
  dos::newline();
}

void put_path(const char* key, const char* path) {
  u32 n = 0;
  while (path[n]) ++n;
  dos::put(key);
  dos::put_escaped(reinterpret_cast<const u8*>(path), n);
  dos::newline();
}

// Copies until the source ends; 0, or 3 when a read or write failed.
int copy(u16 from, u16 to) {
  u32 total = 0;
  for (;;) {
    bool cf;
    const u16 got = handle_call(0x3f, from, sizeof buf, &cf);
    if (cf) {
      put_result("READ", true, got);
      return 3;
    }
    if (got == 0) break;
    const u16 wrote = handle_call(0x40, to, got, &cf);
    if (cf || wrote != got) {
      dos::put(cf ? "WRITE=ERR " : "WRITE=SHORT ");
      dos::put_dec(wrote);
      dos::newline();
      return 3;
    }
    total += got;
  }
  dos::put("COPIED=");
  dos::put_dec(total);
  dos::newline();
  return 0;
}

}  // namespace

extern "C" int main() {
  char* rest = dos::command_tail();
  char* source = dos::next_word(&rest);
  char* destination = dos::next_word(&rest);
  if (!destination || *rest) {
    dos::put_line("usage: COPYLIKE source destination");
    return 255;
  }

  bool cf;
  const u16 to = path_call(0x3c, 0, destination, 0, &cf);  // attributes: none
  put_result("CREATE", cf, to);
  if (cf) return 2;

  const u16 from = path_call(0x3d, 0, source, 0, &cf);
  put_path("PATH=", source);
  put_result("OPEN", cf, from);
  if (cf) {
    close(to);
    const u16 err = path_call(0x41, 0, destination, 0, &cf);
    if (cf)
      put_result("DELETED", true, err);
    else
      put_path("DELETED=", destination);
    return 1;
  }

  const int status = copy(from, to);
  close(from);
  close(to);
  return status;
}
