// Small DOS services shared by the rig's test clients: console output on
// handle 1 (so `> FILE` captures it), the command tail, number parsing,
// reads of another segment.
#pragma once

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;  // int is 32 bits under g++ -m16

namespace dos {

// Writes n bytes to a DOS handle through INT 21h function 40h.
void write(u16 handle, const void* data, u16 n);
void put(const char* s);
void put_char(char c);
void put_line(const char* s);  // s then CR LF
void newline();
void put_dec(u32 v);
void put_hex(u32 v, int digits);  // upper case, zero padded
// Printable ASCII (20h..7Eh) as is, every other byte as \xHH.
void put_escaped(const u8* data, u32 n);

// The command tail from the PSP, NUL terminated, leading blanks skipped
// and trailing blanks cut.
char* command_tail();
// Splits off the first blank-separated word of *s (NUL-terminates it) and
// advances *s past the blanks after it. Returns 0 at the end.
char* next_word(char** s);
// Decimal number; false if s is empty or holds a non-digit.
bool parse_dec(const char* s, u32* out);
bool same_nocase(const char* a, const char* b);

// A byte or word at seg:off (ES loaded for the read, then put back).
inline u8 peek8(u16 seg, u16 off) {
  u8 v;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%2), %0\n\tpopw %%es"
               : "=q"(v)
               : "r"(seg), "b"(off)
               : "memory");
  return v;
}
inline u16 peek16(u16 seg, u16 off) {
  u16 v;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %%es:(%2), %0\n\tpopw %%es"
               : "=r"(v)
               : "r"(seg), "b"(off)
               : "memory");
  return v;
}
// A .COM's own segment: its PSP.
inline u16 own_psp() {
  u16 cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace dos

extern "C" {
void* memcpy(void* d, const void* s, unsigned int n);
void* memset(void* d, int c, unsigned int n);
}
