// Host implementation of the machine seam.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "platform/host/host.h"
#include "platform/machine.h"

namespace Host {
namespace {

alignas(16) uint8_t g_memory[MemorySize];
uint16_t g_nextResident = ResidentZone;
uint16_t g_nextTransient = TransientZone;
bool g_interrupts = true;
Int21Handler g_int21;
Int21Handler g_int2f;
PortInHandler g_portIn;
PortOutHandler g_portOut;
std::function<void(uint16_t, uint16_t, uint8_t)> g_farWrite;

uint32_t Linear(uint16_t seg, uint16_t off) { return uint32_t(seg) * 16 + off; }

}  // namespace

uint8_t* Memory() { return g_memory; }
uint8_t* SegmentBase() { return g_memory + uint32_t(ProgramSegment) * 16; }

uint16_t SegmentAllocate(uint16_t size, uint16_t align, Zone zone) {
    uint16_t& next = zone == Zone::Resident ? g_nextResident : g_nextTransient;
    const uint16_t end = zone == Zone::Resident ? TransientZone : StoreZone;
    next = uint16_t((next + align - 1) / align * align);
    uint16_t at = next;
    if (uint32_t(at) + size > end) {
        fprintf(stderr, "host segment: %s zone full\n", zone == Zone::Resident ? "resident" : "transient");
        abort();
    }
    next = uint16_t(next + size);
    return at;
}

void SetInt21Handler(Int21Handler handler) { g_int21 = std::move(handler); }
void SetInt2FHandler(Int21Handler handler) { g_int2f = std::move(handler); }
void SetPortHandlers(PortInHandler in, PortOutHandler out) {
    g_portIn = std::move(in);
    g_portOut = std::move(out);
}
void SetFarWriteObserver(std::function<void(uint16_t, uint16_t, uint8_t)> observer) {
    g_farWrite = std::move(observer);
}
void ResetMemory() {
    memset(g_memory, 0, sizeof g_memory);
    g_interrupts = true;
}
bool InterruptsEnabled() { return g_interrupts; }

}  // namespace Host

namespace Machine {
using Host::g_memory;
uint8_t FarRead8(uint16_t seg, uint16_t off) { return Host::g_memory[Host::Linear(seg, off)]; }
void FarWrite8(uint16_t seg, uint16_t off, uint8_t value) {
    Host::g_memory[Host::Linear(seg, off)] = value;
    if (Host::g_farWrite) Host::g_farWrite(seg, off, value);
}
uint16_t FarRead16(uint16_t seg, uint16_t off) {
    return uint16_t(FarRead8(seg, off) | FarRead8(seg, uint16_t(off + 1)) << 8);
}
void FarWrite16(uint16_t seg, uint16_t off, uint16_t value) {
    FarWrite8(seg, off, uint8_t(value));
    FarWrite8(seg, uint16_t(off + 1), uint8_t(value >> 8));
}
uint8_t PortIn(uint16_t port) { return Host::g_portIn ? Host::g_portIn(port) : 0xFF; }
void PortOut(uint16_t port, uint8_t value) {
    if (Host::g_portOut) Host::g_portOut(port, value);
}
void IoDelay() {}
uint16_t LatchedTimerCount(uint8_t latch, uint16_t port) {
    DisableInterrupts();
    PortOut(0x43, latch);
    const uint8_t low = PortIn(port);
    const uint8_t high = PortIn(port);
    EnableInterrupts();
    return uint16_t(high << 8 | low);
}
void DisableInterrupts() { Host::g_interrupts = false; }
void EnableInterrupts() { Host::g_interrupts = true; }
uint16_t DataSegment() { return Host::ProgramSegment; }
void Int21(Registers& r) {
    const uint16_t ax = r.ax;
    if (Host::g_int21) Host::g_int21(r);
    if (ax >> 8 == 0x4C || (ax >> 8 == 0x31 && !r.carry)) throw Host::ProgramExit{uint8_t(ax)};
}
bool CanonicalPath(uint16_t segment, uint16_t offset, uint16_t to) {
    Registers r{};
    r.ax = 0x6000;
    r.si = offset;
    r.di = to;
    r.ds = segment;
    r.es = DataSegment();
    Int21(r);
    return !r.carry;
}
void Int2F(Registers& r) {
    if (Host::g_int2f) Host::g_int2f(r);
}
}  // namespace Machine
