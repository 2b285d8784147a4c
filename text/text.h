// Text values and the TextStore.
//
// A text is a TextDescriptor: a length and the position (offset in the
// program's segment) of its bytes. Variables and the 20 rotating temporaries
// own blocks in the fixed 2,048-byte TextStore; each block starts with an
// OwnerWord naming its descriptor (even) or, once freed, 2 x length + 1 (odd),
// which lets compaction slide live blocks down and fix their owners.
//
// Every operation that takes texts releases those of its arguments that are
// temporaries once it has made its result; variables and literals are only
// read. No operation ever fails: a short store gives a shorter text.
#pragma once
#include <stdint.h>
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

constexpr uint16_t TextStoreSize = 2048;
constexpr uint16_t TempSlotCount = 20;

using TextStoreArea = uint8_t[TextStoreSize];
using TempSlotArray = TextDescriptor[TempSlotCount];

RESIDENT_EXTERN(TextStoreArea, TextStore);
RESIDENT_EXTERN(TempSlotArray, TempSlots);
RESIDENT_EXTERN(uint16_t, UsedBytes);
RESIDENT_EXTERN(uint16_t, FreeBytes);
RESIDENT_EXTERN(uint16_t, FirstHole);
RESIDENT_EXTERN(uint16_t, TempIndex);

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
void InitTextStore();
TextDescriptor& NewTempText(uint16_t length);
uint16_t ReserveSpace(uint16_t bytes);
void ReleaseText(TextDescriptor& text);
void ReleaseIfTemp(const TextDescriptor& text);  // only when it is one of the TempSlots
void CompactStore();
bool ReserveTable(TableRecord& record, uint16_t count);

// Text operations.
void AssignText(TextDescriptor& destination, const TextDescriptor& source);
TextDescriptor& ConcatText(const TextDescriptor& left, const TextDescriptor& right);
TextDescriptor& CharText(int16_t code);
TextDescriptor& UpperCase(const TextDescriptor& text);
TextDescriptor& TrimLeft(const TextDescriptor& text);
TextDescriptor& TrimRight(const TextDescriptor& text);
int16_t FindText(const TextDescriptor& text, const TextDescriptor& pattern);
int16_t FirstCode(const TextDescriptor& text);
TextDescriptor& NumberText(int16_t n);
