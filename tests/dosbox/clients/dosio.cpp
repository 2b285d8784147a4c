/*
 * Console output and argument parsing for the test clients, done straight through DOS. The put
 * functions and newline end in write on handle 1. command_tail copies the tail into one static
 * buffer, and next_word cuts that buffer up in place, so the words it returns are pointers into
 * it.
 */
#include "dosio.h"

extern "C" char psp_tail[];  // PSP offset 80h: length byte, text, CR

extern "C" void* memcpy(void* d, const void* s, unsigned int n) {
  u8* dp = static_cast<u8*>(d);
  const u8* sp = static_cast<const u8*>(s);
  while (n--) *dp++ = *sp++;
  return d;
}

extern "C" void* memset(void* d, int c, unsigned int n) {
  u8* dp = static_cast<u8*>(d);
  while (n--) *dp++ = static_cast<u8>(c);
  return d;
}

namespace dos {

void write(u16 handle, const void* data, u16 n) {
  u16 ax = 0x4000;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(handle), "c"(n), "d"(data)
               : "cc", "memory");
}

void put(const char* s) {
  u16 n = 0;
  while (s[n]) ++n;
  write(1, s, n);
}

void put_char(char c) { write(1, &c, 1); }

void newline() { write(1, "\r\n", 2); }

void put_line(const char* s) {
  put(s);
  newline();
}

void put_dec(u32 v) {
  char buf[12];
  // Digits come out lowest first, so the buffer is filled from its end; 4294967295 takes 10 of the
  // 12 bytes plus the NUL.
  int i = sizeof buf;
  buf[--i] = 0;
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  put(buf + i);
}

void put_hex(u32 v, int digits) {
  char buf[9];
  buf[digits] = 0;
  for (int i = digits - 1; i >= 0; --i, v >>= 4) buf[i] = "0123456789ABCDEF"[v & 15];
  put(buf);
}

void put_escaped(const u8* data, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    u8 c = data[i];
    if (c >= 0x20 && c <= 0x7e) {
      put_char(static_cast<char>(c));
    } else {
      put("\\x");
      put_hex(c, 2);
    }
  }
}

static char tail[128];

char* command_tail() {
  u32 len = static_cast<u8>(psp_tail[0]);
  // 126 characters are what fit between the length byte and the closing CR in the 128-byte tail
  // area.
  if (len > 126) len = 126;
  u32 start = 0;
  while (start < len && (psp_tail[1 + start] == ' ' || psp_tail[1 + start] == '\t')) ++start;
  u32 n = 0;
  for (u32 i = start; i < len && psp_tail[1 + i] != '\r'; ++i) tail[n++] = psp_tail[1 + i];
  while (n && (tail[n - 1] == ' ' || tail[n - 1] == '\t')) --n;
  tail[n] = 0;
  return tail;
}

char* next_word(char** s) {
  char* p = *s;
  if (!*p) return 0;
  char* word = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  // At the last word p stays on the NUL, so the next call returns 0.
  if (*p) *p++ = 0;
  while (*p == ' ' || *p == '\t') ++p;
  *s = p;
  return word;
}

bool parse_dec(const char* s, u32* out) {
  if (!*s) return false;
  u32 v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + static_cast<u32>(*s - '0');
  }
  *out = v;
  return true;
}

static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool same_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return false;
  // Equal only when both strings end together: "AB" and "ABC" leave 0 against 'C'.
  return *a == *b;
}

}  // namespace dos
