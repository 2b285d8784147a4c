// The DOS services ZOT uses, each one INT 21h (or INT 2Fh) request through
// the machine seam. Offsets are in the program's own segment unless a
// segment is given.
#include "dos/dos.h"

TRANSIENT_VAR(Machine::Registers, DosRequest);

namespace Dos {
namespace {

// The registers of one request: those given, DS and (unless given) ES the
// program's own.
__attribute__((noinline)) Machine::Registers& Load(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx,
                                                  uint16_t es) {
    Machine::Registers& r = DosRequest;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = r.di = r.bp = 0;
    r.ds = Machine::DataSegment();
    r.es = es != 0 ? es : r.ds;
    return r;
}

// One INT 21h request; the registers DOS returned, until the next request.
__attribute__((noinline)) const Machine::Registers& Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                                                        uint16_t dx = 0, uint16_t es = 0) {
    Machine::Registers& r = Load(ax, bx, cx, dx, es);
    Machine::Int21(r);
    return r;
}

// The same on the multiplex interrupt.
const Machine::Registers& Multiplex(uint16_t ax, uint16_t cx = 0) {
    Machine::Registers& r = Load(ax, 0, cx, 0, 0);
    Machine::Int2F(r);
    return r;
}

FarAddress EsBx(uint16_t ax) {
    const Machine::Registers& r = Call(ax);
    return FarAddress{r.bx, r.es};
}

}  // namespace

uint16_t GetVersion() { return Call(0x3000).ax; }
FarAddress GetInDosAddress() { return EsBx(0x3400); }
bool ResizeBlock(uint16_t segment, uint16_t paragraphs) { return !Call(0x4A00, paragraphs, 0, 0, segment).carry; }
void SetDta(uint16_t offset) { Call(0x1A00, 0, 0, offset); }
bool FindFirst(uint16_t patternOffset, uint16_t attributes) {
    return !Call(0x4E00, 0, attributes, patternOffset).carry;
}
bool FindNext() { return !Call(0x4F00).carry; }
void Write(uint16_t handle, uint16_t offset, uint16_t length) { Call(0x4000, handle, length, offset); }
FarAddress GetVector(uint8_t number) { return EsBx(uint16_t(0x3500 | number)); }

void SetVector(uint8_t number, FarAddress handler) {
    // DS:DX is the handler: the one request whose DS is not ours.
    Machine::Registers& r = DosRequest;
    r = Machine::Registers{};
    r.ax = uint16_t(0x2500 | number);
    r.dx = handler.Offset;
    r.ds = handler.Segment;
    r.es = Machine::DataSegment();
    Machine::Int21(r);
}

void KeepProcess(uint8_t exitCode, uint16_t paragraphs) { Call(uint16_t(0x3100 | exitCode), 0, 0, paragraphs); }

void Exit(uint8_t exitCode) {
    Call(uint16_t(0x4C00 | exitCode));
    __builtin_unreachable();
}

FarAddress GetListOfLists() { return EsBx(0x5200); }
uint16_t AllocateBlock(uint16_t paragraphs) {
    const Machine::Registers& r = Call(0x4800, paragraphs);
    return r.carry ? 0 : r.ax;
}
bool FreeBlock(uint16_t segment) { return !Call(0x4900, 0, 0, 0, segment).carry; }
void SetCurrentProcess(uint16_t psp) { Call(0x5000, psp); }
uint16_t GetCurrentProcess() { return Call(0x5100).bx; }

uint8_t GetUmbLink() {
    const Machine::Registers& r = Call(0x5802);
    return r.carry ? 0xFF : uint8_t(r.ax);
}

void SetUmbLink(uint8_t linked) { Call(0x5803, linked); }

uint16_t CdromDrives(uint16_t& first) {
    const Machine::Registers& r = Multiplex(0x1500);
    first = r.cx;
    return r.bx;
}

bool IsCdromDrive(uint16_t drive) {
    const Machine::Registers& r = Multiplex(0x150B, drive);
    return r.ax != 0 && r.bx == CdromSignature;
}

}  // namespace Dos
