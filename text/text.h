// Text values and the TextStore.
//
// A text is a TextDescriptor: a length and the position (offset in the
// program's segment) of its bytes. Variables and the 20 rotating temporaries
// own blocks in the TextStore; each block starts with an OwnerWord naming its
// descriptor (even) or, once freed, 2 x length + 1 (odd), which lets
// compaction slide live blocks down and fix their owners.
//
// Every operation that takes texts releases those of its arguments that are
// temporaries once it has made its result; variables and literals are only
// read. No operation ever fails: a short store gives a shorter text.
//
// The store and its operations belong to the installer run. Interrupt time
// uses none of it: the names it matches are kept in an index of their own
// (redirector/nameindex.h).
#pragma once
#include <stdint.h>
#include "platform/libc.h"
#include "platform/segment.h"

struct TextDescriptor {
    uint16_t Length;
    uint16_t Position;
};

// A table of text slots made by ReserveTable: slot i (from 1) lies at
// Base + 4 * i.
struct TableRecord {
    uint16_t Count;
    uint16_t Base;
};

constexpr uint16_t TempSlotCount = 20;
using TempSlotArray = TextDescriptor[TempSlotCount];

// The store's bytes lie past everything else the installer run needs; how
// many there are is decided at start-up (InitTextStore).
#if defined(ZOT_HOST)
using TextStoreArea = uint8_t[Host::StoreZoneEnd - Host::StoreZone];
extern TextStoreArea& TextStore;
#else
extern "C" uint8_t TextStore[];
#endif
TRANSIENT_EXTERN(uint16_t, StoreSize);
TRANSIENT_EXTERN(TempSlotArray, TempSlots);
TRANSIENT_EXTERN(uint16_t, UsedBytes);
TRANSIENT_EXTERN(uint16_t, FreeBytes);
TRANSIENT_EXTERN(uint16_t, FirstHole);
TRANSIENT_EXTERN(uint16_t, TempIndex);

// A literal: constant bytes outside the store, never changed or released.
#if defined(ZOT_HOST)
TextDescriptor LiteralText(const char* bytes, uint16_t length);  // copied into the segment
#else
ALWAYS_INLINE TextDescriptor LiteralText(const char* bytes, uint16_t length) {
    return TextDescriptor{length, SegOffset(bytes)};
}
#endif
#define LIT(s) LiteralText(s, sizeof(s) - 1)
ALWAYS_INLINE TextDescriptor EmptyText() { return TextDescriptor{0, 0}; }

ALWAYS_INLINE uint8_t* TextBytes(const TextDescriptor& t) { return SegPointer(t.Position); }
ALWAYS_INLINE TextDescriptor& SlotOf(const TableRecord& table, uint16_t i) {
    return *reinterpret_cast<TextDescriptor*>(SegPointer(uint16_t(table.Base + 4 * i)));
}

// The store.
void InitTextStore(uint16_t size);
ALWAYS_INLINE uint16_t StoreStart() { return SegOffset(TextStore); }
TextDescriptor& NewTempText(uint16_t length);
uint16_t ReserveSpace(uint16_t bytes);
// Takes `bytes` for good from just below the top of the free room, where
// tables go and compaction never reaches; their offset, 0 when they do not
// fit.
uint16_t ReserveBlock(uint16_t bytes);
void ReleaseText(TextDescriptor& text);
void ReleaseIfTemp(const TextDescriptor& text);  // only when it is one of the TempSlots
void CompactStore();
bool ReserveTable(TableRecord& record, uint16_t count);

// Text operations.
// The one upper-casing ZOT knows: a to z become A to Z, every other byte
// stays.
ALWAYS_INLINE uint8_t UpperCaseByte(uint8_t b) { return b >= 'a' && b <= 'z' ? uint8_t(b - 0x20) : b; }
void AssignText(TextDescriptor& destination, const TextDescriptor& source);
TextDescriptor& ConcatText(const TextDescriptor& left, const TextDescriptor& right);
TextDescriptor& CharText(int16_t code);
TextDescriptor& UpperCase(const TextDescriptor& text);
TextDescriptor& TrimLeft(const TextDescriptor& text);
TextDescriptor& TrimRight(const TextDescriptor& text);
int16_t FindText(const TextDescriptor& text, const TextDescriptor& pattern);
int16_t FirstCode(const TextDescriptor& text);
TextDescriptor& NumberText(int16_t n);  // host builds only (numbers_host.cpp)
TextDescriptor& CountText(uint16_t n);  // as NumberText, for 0 to 65,535

// FindText without releasing anything: the 1-based position of the leftmost
// occurrence of pattern in text, 0 when there is none; exact bytes, and the
// empty pattern lies at 1 in any non-empty text.
ALWAYS_INLINE int16_t FindBytes(const TextDescriptor& text, const TextDescriptor& pattern) {
    return int16_t(FindBytesIn(TextBytes(text), text.Length, TextBytes(pattern), pattern.Length));
}
