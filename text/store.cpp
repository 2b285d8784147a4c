// The TextStore: reservation, release, compaction and the operations that
// make texts. Installer-run code: the resident image keeps the name index
// built from its NameTable, not the store.
#include "text/text.h"
#include "platform/libc.h"

#if defined(ZOT_HOST)
// On the host the store lies inside the emulated segment, so its blocks have 16-bit offsets as on
// DOS.
TextStoreArea& TextStore = *reinterpret_cast<TextStoreArea*>(Host::SegmentBase() + Host::StoreZone);
#endif
TRANSIENT_VAR(uint16_t, StoreSize);
TRANSIENT_VAR(TempSlotArray, TempSlots);
// Text blocks fill the first UsedBytes of the store, FreeBytes follow them, and blocks from
// ReserveBlock lie above both.
TRANSIENT_VAR(uint16_t, UsedBytes);
TRANSIENT_VAR(uint16_t, FreeBytes);
// Position of the lowest freed block's bytes, two past its OwnerWord; 0 when nothing is freed.
TRANSIENT_VAR(uint16_t, FirstHole);
TRANSIENT_VAR(uint16_t, TempIndex);

namespace {

uint16_t& WordAt(uint16_t offset) {
    return *reinterpret_cast<uint16_t*>(SegPointer(offset));
}

// Lays a block of `bytes` (OwnerWord included) at the end of the text
// blocks for `owner`, which is left describing it.
void TakeBlock(TextDescriptor& owner, uint16_t bytes) {
    // The caller must have made sure that `bytes` fits in FreeBytes. A text of 5 bytes takes a
    // block of 7.
    uint16_t at = uint16_t(StoreStart() + UsedBytes);
    // Descriptors must lie at even offsets, because an odd OwnerWord marks a freed block.
    WordAt(at) = SegOffset(&owner);
    owner.Length = uint16_t(bytes - 2);
    owner.Position = uint16_t(at + 2);
    FreeBytes = uint16_t(FreeBytes - bytes);
    UsedBytes = uint16_t(UsedBytes + bytes);
}

ALWAYS_INLINE bool IsTempSlot(const TextDescriptor& text) {
    return &text >= &TempSlots[0] && &text < &TempSlots[TempSlotCount];
}

// Slots are handed out in rotation, so a returned reference names the same text only until its
// slot comes round again, 20 requests later.
TextDescriptor& NextTempSlot() {
    TextDescriptor& slot = TempSlots[TempIndex];
    TempIndex = TempIndex + 1 == TempSlotCount ? 0 : uint16_t(TempIndex + 1);
    return slot;
}

}  // namespace

// Compacts only when room is short, and may then grant less than was asked. Pointers into the
// store taken before the call may be stale after it.
uint16_t ReserveSpace(uint16_t bytes) {
    if (bytes <= FreeBytes) return bytes;
    CompactStore();
    return bytes <= FreeBytes ? bytes : FreeBytes;
}

uint16_t ReserveBlock(uint16_t bytes) {
    if (ReserveSpace(bytes) < bytes) return 0;
    FreeBytes = uint16_t(FreeBytes - bytes);
    // FreeBytes has already shrunk, so this is the new top of the free room: with 100 used and 50
    // free, taking 10 gives offset 140 from the start.
    return uint16_t(StoreStart() + UsedBytes + FreeBytes);
}

TextDescriptor& NewTempText(uint16_t length) {
    TextDescriptor& slot = NextTempSlot();
    slot.Length = 0;
    if (length == 0) return slot;
    uint16_t granted = ReserveSpace(uint16_t(length + 2));
    // Two bytes go to the OwnerWord, so fewer than 3 leave no room for text and the result stays
    // empty. Asking for 10 with 7 bytes free gives a text of 5.
    if (granted >= 3) TakeBlock(slot, granted);
    return slot;
}

void ReleaseText(TextDescriptor& text) {
    // An empty text owns no block and its Position means nothing, so releasing twice has no
    // further effect.
    if (text.Length == 0) return;
    if (FirstHole == 0 || FirstHole > text.Position) FirstHole = text.Position;
    // Written before Length is cleared, since compaction needs the size: length 5 is stored as 11.
    WordAt(uint16_t(text.Position - 2)) = uint16_t(2 * text.Length + 1);
    text.Length = 0;
}

void ReleaseIfTemp(const TextDescriptor& text) {
    if (IsTempSlot(text)) ReleaseText(const_cast<TextDescriptor&>(text));
}

void CompactStore() {
    if (FirstHole == 0) return;
    // Blocks below the lowest hole stay where they are, so the walk starts at that hole's
    // OwnerWord.
    uint16_t walk = uint16_t(FirstHole - 2);
    uint16_t write = walk;
    const uint16_t end = uint16_t(StoreStart() + UsedBytes);
    uint16_t freed = 0;
    while (walk < end) {
        uint16_t owner = WordAt(walk);
        if (owner & 1) {
            // The reverse of ReleaseText's mark: 11 / 2 + 2 = 7, the freed block's whole size.
            uint16_t span = uint16_t(owner / 2 + 2);
            walk = uint16_t(walk + span);
            freed = uint16_t(freed + span);
            FreeBytes = uint16_t(FreeBytes + span);
            UsedBytes = uint16_t(UsedBytes - span);
        } else {
            TextDescriptor& text = *reinterpret_cast<TextDescriptor*>(SegPointer(owner));
            uint16_t span = uint16_t(text.Length + 2);
            // The OwnerWord moves along with the bytes. `write` never passes `walk`, so a forward
            // copy is right even where the two overlap.
            CopyForward(SegPointer(write), SegPointer(walk), span);
            text.Position = uint16_t(text.Position - freed);
            walk = uint16_t(walk + span);
            write = uint16_t(write + span);
        }
    }
    FirstHole = 0;
}

void AssignText(TextDescriptor& destination, const TextDescriptor& source) {
    if (source.Length == 0) {
        ReleaseText(destination);
        return;
    }
    if (IsTempSlot(source)) {
        // Moving a temporary copies no bytes: the two descriptors trade blocks, the OwnerWords are
        // pointed at their new owners, and the destination's old block is freed through the
        // temporary.
        TextDescriptor& temp = const_cast<TextDescriptor&>(source);
        TextDescriptor old = destination;
        destination = temp;
        temp = old;
        WordAt(uint16_t(destination.Position - 2)) = SegOffset(&destination);
        if (temp.Length != 0) WordAt(uint16_t(temp.Position - 2)) = SegOffset(&temp);
        ReleaseText(temp);
        return;
    }
    // A copy is made as a temporary (room reserved while the destination
    // still holds its old block) and moved in; with 2 bytes or fewer to be
    // had there is no temporary and the destination keeps its old value.
    TextDescriptor& copy = ConcatText(source, EmptyText());
    // The copy is a temporary slot, so this call takes the branch above and goes no deeper.
    if (copy.Length != 0) AssignText(destination, copy);
}

TextDescriptor& ConcatText(const TextDescriptor& left, const TextDescriptor& right) {
    TextDescriptor& result = NewTempText(uint16_t(left.Length + right.Length));
    // The operands' positions are read after the reservation, which may
    // have compacted the store.
    uint16_t room = result.Length;
    // The left text has first claim on a short result: 6 and 4 bytes with room for 8 give all 6
    // and then 2 of the right.
    uint16_t first = left.Length < room ? left.Length : room;
    CopyForward(TextBytes(result), TextBytes(left), first);
    CopyForward(TextBytes(result) + first, TextBytes(right), uint16_t(room - first));
    ReleaseIfTemp(left);
    ReleaseIfTemp(right);
    return result;
}

TextDescriptor& CharText(int16_t code) {
    TextDescriptor& result = NewTempText(1);
    if (result.Length != 0) *TextBytes(result) = uint8_t(code);
    return result;
}

TextDescriptor& UpperCase(const TextDescriptor& text) {
    TextDescriptor& result = NewTempText(text.Length);
    // Both pointers are taken after NewTempText, which may have moved the source.
    const uint8_t* from = TextBytes(text);
    uint8_t* to = TextBytes(result);
    for (uint16_t i = 0; i < result.Length; ++i) {
        to[i] = UpperCaseByte(from[i]);
    }
    ReleaseIfTemp(text);
    return result;
}

int16_t FindText(const TextDescriptor& text, const TextDescriptor& pattern) {
    int16_t found = FindBytes(text, pattern);
    ReleaseIfTemp(text);
    ReleaseIfTemp(pattern);
    return found;
}

void InitTextStore(uint16_t size) {
    StoreSize = size;
    UsedBytes = 0;
    FreeBytes = size;
    FirstHole = 0;
    TempIndex = 0;
}
