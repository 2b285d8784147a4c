// RUN program [tail]  keeps 64 KiB of its block, runs program (a full path)
//                     as its child with " tail" as the command tail, then
//                     prints EXEC=OK code (the child's exit code) or EXEC=ERR
//                     n, PSP= its own PSP, OWNER= and SIZE= the owner and
//                     size (paragraphs) of the memory block that PSP begins,
//                     and END= the end of its own image, each in hex on a
//                     line of its own.
// Started where a removed ZOT's copy was, it checks that ZOT takes no stale
// image for a copy and leaves the launcher's memory alone. Its image stays
// small and it keeps its buffers near the top of its segment, so that what
// a copy left beyond the image's end stays as it was.
// Exit code 0, 1 the EXEC failed, 255 usage.
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

extern "C" char psp_tail[];  // PSP offset 80h: length byte, text, CR
extern "C" char _end[];
extern "C" void dos_exec(const char* path, const void* block);
extern "C" u16 exec_ax;
extern "C" u8 exec_failed;

namespace {

struct ExecBlock {
  u16 environment;  // 0: a copy of ours
  u16 tail_offset, tail_segment;
  u16 fcb1_offset, fcb1_segment;
  u16 fcb2_offset, fcb2_segment;
} __attribute__((packed));

// The child's command tail and the EXEC block, well above the image.
char* const kTail = reinterpret_cast<char*>(0xF000);
ExecBlock* const kBlock = reinterpret_cast<ExecBlock*>(0xF100);

void put(const char* s) {
  u16 n = 0;
  while (s[n]) ++n;
  u16 ax = 0x4000;
  asm volatile("int $0x21" : "+a"(ax) : "b"(1), "c"(n), "d"(s) : "cc", "memory");
}

void put_hex(u16 v) {
  char buf[5];
  for (int i = 3; i >= 0; --i, v = u16(v >> 4)) buf[i] = "0123456789ABCDEF"[v & 15];
  buf[4] = 0;
  put(buf);
}

u16 far_read16(u16 seg, u16 off) {
  u16 v;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovw %%es:(%2), %0\n\tpopw %%es"
               : "=r"(v) : "r"(seg), "r"(u32(off)) : "memory");
  return v;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int main() {
  // The path is cut out of our own tail in place; the rest becomes the
  // child's tail.
  char* p = psp_tail + 1;
  char* const end = p + u8(psp_tail[0]);
  *end = 0;
  while (blank(*p)) ++p;
  char* const path = p;
  while (*p && !blank(*p)) ++p;
  if (p == path) {
    put("usage: RUN program [tail]\r\n");
    return 255;
  }
  u16 len = 0;
  if (*p) {
    *p++ = 0;
    kTail[1 + len++] = ' ';
    while (*p) kTail[1 + len++] = *p++;
  }
  kTail[0] = char(len);
  kTail[1 + len] = '\r';

  u16 psp;
  asm("movw %%cs, %0" : "=r"(psp));
  // Keep 64 KiB (the stack is at its top) and give the child the rest.
  u16 ax = 0x4a00, bx = 0x1000;
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax), "+b"(bx) : "r"(psp) : "cc", "memory");

  *kBlock = ExecBlock{0, u16(u32(kTail)), psp, 0x5c, psp, 0x6c, psp};
  dos_exec(path, kBlock);
  if (exec_failed) {
    put("EXEC=ERR ");
    put_hex(exec_ax);
  } else {
    u16 code = 0x4d00;
    asm volatile("int $0x21" : "+a"(code) : : "cc");
    put("EXEC=OK ");
    put_hex(u8(code));
  }
  put("\r\nPSP=");
  put_hex(psp);
  put("\r\nOWNER=");
  put_hex(far_read16(u16(psp - 1), 1));
  put("\r\nSIZE=");
  put_hex(far_read16(u16(psp - 1), 3));
  put("\r\nEND=");
  put_hex(u16(u32(_end)));
  put("\r\n");
  return exec_failed;
}
