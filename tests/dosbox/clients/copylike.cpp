// COPYLIKE source destination
//     copies one file the way FreeDOS's shell COPY does: it creates the
//     destination first (INT 21h/3Ch, which empties an existing file), then
//     opens the source (3Dh, read only). When the source does not open it
//     closes the destination and deletes it (41h); otherwise it copies the
//     bytes (3Fh, 40h) and closes both.
// COPYLIKE /S source destination
//     source first, as a streaming copier does: opens the source (3Dh, read
//     only), then creates the destination (3Ch), then copies.
// COPYLIKE /X source destination
//     in the order DOSBox-X's XCOPY takes: opens the source (3Dh AL=0),
//     opens the existing destination for writing (3Dh AL=1), cuts it with
//     a write of 0 bytes (40h, CX=0), then copies.
// When the destination does not open in the last two, the source is closed
// and nothing more is done. The destination is a file name, not a folder.
// No handle is closed before the copy's end. One line a step, in the
// order of the calls:
//       CREATE=OK handle | CREATE=ERR code    the destination made (3Ch)
//       DEST=OK handle | DEST=ERR code        the destination opened for writing (/X)
//       CUT=OK | CUT=ERR code                 its 0-byte write (/X)
//       PATH=source                           the source's path buffer after the open
//       OPEN=OK handle | OPEN=ERR code        the source
//       COPIED=bytes                          copied, both closed
//       READ=ERR code | WRITE=ERR code | WRITE=SHORT n   a copy that broke off
//       DELETED=destination | DELETED=ERR code           after a failed open (COPY's order)
// Exit code 0 copied, 1 the source did not open, 2 the destination could
// not be made or opened (or cut), 3 a read or write failed, 255 usage.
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

// The destination, made (3Ch) or opened for writing and cut (/X); its
// handle, or -1 when that failed (after its line).
int open_destination(bool xcopy, const char* destination) {
  bool cf;
  if (!xcopy) {
    const u16 to = path_call(0x3c, 0, destination, 0, &cf);  // attributes: none
    put_result("CREATE", cf, to);
    return cf ? -1 : to;
  }
  const u16 to = path_call(0x3d, 1, destination, 0, &cf);
  put_result("DEST", cf, to);
  if (cf) return -1;
  const u16 err = handle_call(0x40, to, 0, &cf);
  if (cf) {
    put_result("CUT", true, err);
    close(to);
    return -1;
  }
  dos::put_line("CUT=OK");
  return to;
}

// The source opened for reading; its handle, or -1 (after its lines).
int open_source(const char* source) {
  bool cf;
  const u16 from = path_call(0x3d, 0, source, 0, &cf);
  put_path("PATH=", source);
  put_result("OPEN", cf, from);
  return cf ? -1 : from;
}

int usage() {
  dos::put_line("usage: COPYLIKE [/S | /X] source destination");
  return 255;
}

}  // namespace

extern "C" int main() {
  char* rest = dos::command_tail();
  char* source = dos::next_word(&rest);
  char mode = 0;  // 0 COPY's order, 'S' source first, 'X' XCOPY's
  if (source && source[0] == '/' && source[1] && !source[2]) {
    mode = static_cast<char>(source[1] & ~0x20);
    if (mode != 'S' && mode != 'X') return usage();
    source = dos::next_word(&rest);
  }
  char* destination = dos::next_word(&rest);
  if (!destination || *rest) return usage();

  if (mode) {
    const int from = open_source(source);
    if (from < 0) return 1;
    const int to = open_destination(mode == 'X', destination);
    if (to < 0) {
      close(static_cast<u16>(from));
      return 2;
    }
    const int status = copy(static_cast<u16>(from), static_cast<u16>(to));
    close(static_cast<u16>(from));
    close(static_cast<u16>(to));
    return status;
  }

  const int to = open_destination(false, destination);
  if (to < 0) return 2;
  const int from = open_source(source);
  if (from < 0) {
    close(static_cast<u16>(to));
    bool cf;
    const u16 err = path_call(0x41, 0, destination, 0, &cf);
    if (cf)
      put_result("DELETED", true, err);
    else
      put_path("DELETED=", destination);
    return 1;
  }

  const int status = copy(static_cast<u16>(from), static_cast<u16>(to));
  close(static_cast<u16>(from));
  close(static_cast<u16>(to));
  return status;
}
