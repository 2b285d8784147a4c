// LEAVE n program [tail]   keeps 64 KiB of its block, takes every other
//                          free block of conventional memory but n
//                          paragraphs in one block, then runs program (a
//                          full path) as its child with " tail" as the
//                          command tail.
// LEAVE +n program [tail]  the same, leaving n paragraphs more than its own
//                          environment's block and that block's MCB: what
//                          the child's program block then gets, as DOS
//                          first puts the child's copy of the environment
//                          (the size of ours) in the same free block.
// Afterwards prints EXEC=OK code (the child's exit code) or EXEC=ERR n,
// FREE= the paragraphs that were free for the child, ENV= the paragraphs of
// its own environment block, all in decimal. Every block it took is given
// back when it ends.
// When n paragraphs cannot be left so, prints FREE=ERR and runs nothing.
// Exit code: the child's; 254 the EXEC failed or n paragraphs could not be
// left free; 255 usage.
#include "dosio.h"

extern "C" u32 dos_exec(const char* path, const void* block);

namespace {

struct ExecBlock {
  u16 environment;  // 0: a copy of ours
  u16 tail_off, tail_seg;
  u16 fcb1_off, fcb1_seg;
  u16 fcb2_off, fcb2_seg;
} __attribute__((packed));

ExecBlock exec_block;
char child_tail[128];

struct Block {
  u16 seg, size;
};
constexpr int kMaxBlocks = 32;
Block taken[kMaxBlocks];

using dos::peek16;

// The largest free block (48h with FFFFh paragraphs asked, which fails).
u16 largest_free() {
  u16 ax = 0x4800, bx = 0xFFFF;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
  return bx;
}

bool allocate(u16 paragraphs, u16* seg) {
  u16 ax = 0x4800;
  bool cf;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(cf) : "b"(paragraphs) : "memory");
  *seg = ax;
  return !cf;
}

bool resize(u16 seg, u16 paragraphs) {
  u16 ax = 0x4A00;
  bool cf;
  asm volatile("pushw %%es\n\tmovw %3, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax), "=@ccc"(cf)
               : "b"(paragraphs), "r"(seg)
               : "memory");
  return !cf;
}

bool release(u16 seg) {
  u16 ax = 0x4900;
  bool cf;
  asm volatile("pushw %%es\n\tmovw %2, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax), "=@ccc"(cf)
               : "r"(seg)
               : "memory");
  return !cf;
}

// Takes every free block, then gives n paragraphs of the largest back:
// all of it, or its end past a new MCB.
bool leave_free(u16 n) {
  int count = 0;
  for (u16 size; count < kMaxBlocks && (size = largest_free()) != 0; ++count) {
    taken[count].size = size;
    if (!allocate(size, &taken[count].seg)) return false;
  }
  if (largest_free() != 0) return false;
  if (n == 0) return true;
  int big = -1;
  for (int i = 0; i < count; ++i)
    if (big < 0 || taken[i].size > taken[big].size) big = i;
  if (big < 0) return false;
  const Block& b = taken[big];
  if (b.size == n) return release(b.seg);
  return b.size >= n + 2 && resize(b.seg, static_cast<u16>(b.size - n - 1));
}

}  // namespace

extern "C" int main() {
  char* rest = dos::command_tail();
  char* count = dos::next_word(&rest);
  char* program = dos::next_word(&rest);
  const bool plus = count && count[0] == '+';
  u32 n;
  if (!program || !dos::parse_dec(plus ? count + 1 : count, &n) || n > 0xA000) {
    dos::put_line("usage: LEAVE [+]paragraphs program [tail]");
    return 255;
  }
  const u16 self = dos::own_psp();
  const u16 env = peek16(self, 0x2C);
  const u16 env_size = env ? peek16(static_cast<u16>(env - 1), 3) : 0;
  if (plus) n += env_size + 1u;

  u32 len = 0;
  if (*rest) {
    child_tail[1 + len++] = ' ';
    for (const char* p = rest; *p && len < 126; ++p) child_tail[1 + len++] = *p;
  }
  child_tail[0] = static_cast<char>(len);
  child_tail[1 + len] = '\r';
  exec_block.tail_off = reinterpret_cast<u32>(child_tail);
  exec_block.fcb1_off = 0x5C;
  exec_block.fcb2_off = 0x6C;
  exec_block.tail_seg = exec_block.fcb1_seg = exec_block.fcb2_seg = self;

  // Our stack is at the top of the segment: keep all 64 KiB of it.
  if (!resize(self, 0x1000) || !leave_free(static_cast<u16>(n))) {
    dos::put_line("FREE=ERR");
    return 254;
  }
  const u16 free = largest_free();
  const u32 failed = dos_exec(program, &exec_block);
  int code = 254;
  if (failed) {
    dos::put("EXEC=ERR ");
    dos::put_dec(failed & 0xFFFF);
  } else {
    u16 ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    code = ax & 0xFF;
    dos::put("EXEC=OK ");
    dos::put_dec(static_cast<u32>(code));
  }
  dos::newline();
  dos::put("FREE=");
  dos::put_dec(free);
  dos::newline();
  dos::put("ENV=");
  dos::put_dec(env_size);
  dos::newline();
  return code;
}
