// The program's data segment, as the core sees it.
//
// Every text position, OwnerWord and HookBlock address is a 16-bit offset
// into the one 64 KiB segment that holds the program. On DOS that segment is
// the .COM's own (CS = DS = ES = SS) and a near pointer already is such an
// offset. On the host the segment is a 64 KiB window of the emulated memory,
// and every object the core keeps in it is placed inside that window, so the
// same offsets appear in host tests.
//
// Objects are declared resident (kept in memory after installation) or
// transient (needed only by the installer run); the linker places the two
// kinds on either side of the kept extent.
#pragma once
#include <stdint.h>
#include <stddef.h>

#if defined(ZOT_HOST)

namespace Host {
uint8_t* SegmentBase();                       // offset 0 of the program's segment
// Objects are laid out as on DOS: resident ones low, the transient ones above
// them, and the TextStore's region above those.
enum class Zone { Resident, Transient };
constexpr uint16_t ResidentZone = 0x0100;     // after the PSP
constexpr uint16_t TransientZone = 0x0800;
constexpr uint16_t StoreZone = 0x8000;
constexpr uint16_t StoreZoneEnd = 0xFFF0;
uint16_t SegmentAllocate(uint16_t size, uint16_t align, Zone zone = Zone::Transient);
}  // namespace Host

template <class T>
T& HostSegmentObject(Host::Zone zone = Host::Zone::Transient) {
    constexpr uint16_t align = alignof(T) < 2 ? 2 : alignof(T);
    return *reinterpret_cast<T*>(Host::SegmentBase() + Host::SegmentAllocate(sizeof(T), align, zone));
}
constexpr Host::Zone ZoneOf(const char* kind) {  // ".bss.res" or ".bss.tr"
    return kind[5] == 'r' ? Host::Zone::Resident : Host::Zone::Transient;
}

#define ZOT_SEGMENT_VAR(kind, type, name) type& name = HostSegmentObject<type>(ZoneOf(kind))
#define RESIDENT_EXTERN(type, name) extern type& name
#define TRANSIENT_EXTERN(type, name) extern type& name
#define RESIDENT_CODE
#define RESIDENT_CONST
#define ALWAYS_INLINE inline

inline uint16_t SegOffset(const void* p) {
    return uint16_t(static_cast<const uint8_t*>(p) - Host::SegmentBase());
}
inline uint8_t* SegPointer(uint16_t offset) { return Host::SegmentBase() + offset; }

#else

#define ZOT_SEGMENT_VAR(kind, type, name) \
    __attribute__((section(kind "." #name), aligned(2))) type name
#define RESIDENT_EXTERN(type, name) extern type name
#define TRANSIENT_EXTERN(type, name) extern type name
// Code that runs at interrupt time, kept resident. Everything else is
// transient; the link fails if resident code refers to transient code or data.
#define RESIDENT_CODE __attribute__((section(".res.text")))
// Constant data interrupt-time code reads, kept resident.
#define RESIDENT_CONST __attribute__((section(".res.rodata")))
#define ALWAYS_INLINE inline __attribute__((always_inline))

ALWAYS_INLINE uint16_t SegOffset(const void* p) { return uint16_t(uintptr_t(p)); }
ALWAYS_INLINE uint8_t* SegPointer(uint16_t offset) {
    return reinterpret_cast<uint8_t*>(uintptr_t(offset));
}

#endif

// Zero-initialised objects of the program's segment. Nothing here has a
// constructor: DOS runs none, and start-up clears both areas.
#define RESIDENT_VAR(type, name) ZOT_SEGMENT_VAR(".bss.res", type, name)
#define TRANSIENT_VAR(type, name) ZOT_SEGMENT_VAR(".bss.tr", type, name)
