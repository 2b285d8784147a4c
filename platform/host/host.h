// The host side of the platform seam, for tests of the core.
//
// The machine's memory is one flat 1 MiB + 64 KiB array; the program's
// segment is the 64 KiB window at ProgramSegment, with its PSP at offset 0
// as for a .COM. INT 21h requests and port accesses go to handlers that the
// test installs (a DOS model, a port recorder).
#pragma once
#include <stdint.h>
#include <functional>
#include "platform/machine.h"

namespace Host {

constexpr uint32_t MemorySize = 0x110000;
constexpr uint16_t ProgramSegment = 0x1000;

uint8_t* Memory();

using Registers = Machine::Registers;

// The exit request (4Ch) ends the core's run by throwing this.
struct ProgramExit {
    uint8_t code;
};

using Int21Handler = std::function<void(Registers&)>;
using PortInHandler = std::function<uint8_t(uint16_t)>;
using PortOutHandler = std::function<void(uint16_t, uint8_t)>;

void SetInt21Handler(Int21Handler handler);
// The multiplex interrupt's answers (the CD-ROM extensions); none by default.
void SetInt2FHandler(Int21Handler handler);
void SetPortHandlers(PortInHandler in, PortOutHandler out);
void SetFarWriteObserver(std::function<void(uint16_t seg, uint16_t off, uint8_t value)> observer);

// Clears the whole program segment (every object of the core is zero again,
// as at load) and the rest of memory; keeps the core's object placement.
void ResetMemory();
bool InterruptsEnabled();

}  // namespace Host
