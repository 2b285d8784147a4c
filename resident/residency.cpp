#include "resident/residency.h"
#include "dos/dos.h"
#include "dos/exitcodes.h"
#include "dos/facts.h"
#include "platform/libc.h"
#include "resident/layout.h"
#include "resident/signature.h"

TRANSIENT_VAR(uint16_t, BlockCursor);
RESIDENT_VAR(uint16_t, KeptSize);

// The last step of going resident (resident/keep.S on DOS): copies the kept
// bytes from block:from to `to`, frees the block unless it is the
// program's own, opens the gate, asks DOS to keep `paragraphs`, and should
// DOS refuse, takes the program off the vector, closes the gate, spoils the
// signature and ends the run with 255.
extern "C" [[noreturn]] void MoveAndKeep(uint16_t block, uint16_t from, uint16_t to, uint16_t length,
                                         uint16_t paragraphs);

namespace {

constexpr uint8_t UmbLinkUnavailable = 0xFF;

uint16_t SegmentOf(const uint16_t& copy) {
    return copy != 0 ? copy : Machine::DataSegment();
}

uint16_t SignatureLength(const TextDescriptor& text) {
    return int16_t(text.Length) > 16 ? 16 : text.Length;
}

void InvertFirstWord(uint8_t* bytes) {
    bytes[0] = uint8_t(~bytes[0]);
    bytes[1] = uint8_t(~bytes[1]);
}

// The same on a copy's stored signature, in place in that copy's segment.
void InvertStoredSignature(uint16_t seg) {
    const uint16_t at = SegOffset(&Signature);
    Machine::FarWrite16(seg, at, uint16_t(~Machine::FarRead16(seg, at)));
}

// DOS 5 and later may keep upper memory out of the memory chain; a walk
// that must see a copy loaded high links it in for its duration.
uint8_t LinkUpperMemory() {
    if (DosMajor() < 5) return UmbLinkUnavailable;
    uint8_t was = Dos::GetUmbLink();
    if (was != UmbLinkUnavailable) Dos::SetUmbLink(1);
    return was;
}

void RestoreUpperMemoryLink(uint8_t was) {
    if (was != UmbLinkUnavailable) Dos::SetUmbLink(was);
}

// DOS 2 wants its critical-error flag raised around 50h/51h; without a
// known flag the calls are made plainly and DOS's memory is left alone.
void AddToCriticalErrorFlag(int8_t delta) {
    const FarAddress flag = CriticalErrorFlag;
    Machine::FarWrite8(flag.Segment, flag.Offset,
                       uint8_t(Machine::FarRead8(flag.Segment, flag.Offset) + delta));
}

bool RaiseCriticalErrorFlag() {
    if (DosMajor() != 2 || CriticalErrorFlag.Offset == 0) return false;
    AddToCriticalErrorFlag(1);
    return true;
}

void LowerCriticalErrorFlag(bool raised) {
    if (raised) AddToCriticalErrorFlag(-1);
}

}  // namespace

uint16_t GetCurrentProcess() {
    bool raised = RaiseCriticalErrorFlag();
    uint16_t psp = Dos::GetCurrentProcess();
    LowerCriticalErrorFlag(raised);
    return psp;
}

void SetCurrentProcess(uint16_t psp) {
    bool raised = RaiseCriticalErrorFlag();
    Dos::SetCurrentProcess(psp);
    LowerCriticalErrorFlag(raised);
}

uint16_t FirstBlock() {
    FarAddress lists = Dos::GetListOfLists();
    BlockCursor = Machine::FarRead16(lists.Segment, uint16_t(lists.Offset - 2));
    return BlockCursor;
}

bool NextBlock() {
    if (Machine::FarRead8(BlockCursor, Dos::McbType) == Dos::McbLast) return false;
    uint16_t next = uint16_t(BlockCursor + Machine::FarRead16(BlockCursor, Dos::McbSize) + 1);
    // The chain only ever ascends; a block that points back is its end.
    if (next <= BlockCursor) return false;
    BlockCursor = next;
    return true;
}

namespace {

// The copy of the environment DOS made for the run: nothing reads it once
// the program is resident. Given back only when it is still the program's
// own and not the program's block itself (a PSP:2Ch naming the PSP), and
// the PSP's word cleared so that nothing frees it twice.
void FreeEnvironment() {
    const uint16_t env = Machine::FarRead16(PspSegment, Dos::PspEnvironment);
    if (env == 0 || env == PspSegment || Machine::FarRead16(uint16_t(env - 1), Dos::McbOwner) != PspSegment) return;
    if (Dos::FreeBlock(env)) Machine::FarWrite16(PspSegment, Dos::PspEnvironment, 0);
}

}  // namespace

void GoResident(const TextDescriptor& text, FarAddress kept, uint16_t length) {
    FreeEnvironment();
    uint16_t n = SignatureLength(text);
    CopyForward(Signature.Bytes, TextBytes(text), n);
    InvertFirstWord(Signature.Bytes);
    // Of the installer run only the kept bytes stay, just past the private
    // stack; the store and the installer's texts are given up.
    const uint16_t to = ResidentTextsOffset();
    KeptSize = uint16_t((uint32_t(to) + length + 15) / 16);
    MoveAndKeep(kept.Segment, kept.Offset, to, length, KeptSize);
}

#if defined(ZOT_HOST)
extern "C" void MoveAndKeep(uint16_t block, uint16_t from, uint16_t to, uint16_t length, uint16_t paragraphs) {
    for (uint16_t i = 0; i < length; ++i) SegPointer(to)[i] = Machine::FarRead8(block, uint16_t(from + i));
    if (block != Machine::DataSegment()) Dos::FreeBlock(block);
    ResidentMark = 0xFFFF;
    Dos::KeepProcess(0, paragraphs);
    uint16_t self = 0;
    UnhookResident(Hook, self);
    ResidentMark = 0;
    InvertFirstWord(Signature.Bytes);
    Dos::Exit(EXIT_KEEP_REFUSED);
}
#endif

uint16_t FindResidentCopy(TextDescriptor& text) {
    const uint16_t place = uint16_t((SignatureDistance() + 1) * 16);
    uint8_t* pattern = TextBytes(text);
    InvertFirstWord(pattern);
    const uint16_t n = SignatureLength(text);
    const uint8_t link = LinkUpperMemory();

    uint16_t found = 0;
    for (uint16_t mcb = FirstBlock();; mcb = BlockCursor) {
        uint16_t i = 0;
        while (i < n && Machine::FarRead8(mcb, uint16_t(place + i)) == pattern[i]) ++i;
        const uint16_t block = uint16_t(mcb + 1);
        if (i == n && block != PspSegment) {
            // Only a copy whose memory is still its own: the block belongs
            // to the PSP it begins with, that copy recorded the same PSP, and
            // the block has the size the copy asked DOS to keep. A program
            // loaded where a released copy was may hold its stale image.
            uint16_t data = Machine::FarRead16(mcb, uint16_t(place + 16));
            if (Machine::FarRead16(mcb, Dos::McbOwner) == block &&
                Machine::FarRead16(data, SegOffset(&PspSegment)) == block &&
                Machine::FarRead16(mcb, Dos::McbSize) == Machine::FarRead16(data, SegOffset(&KeptSize))) {
                found = data;
                break;
            }
        }
        if (!NextBlock()) break;
    }

    RestoreUpperMemoryLink(link);
    InvertFirstWord(pattern);
    return found;
}

int16_t UnhookResident(HookBlock& hook, uint16_t& copy) {
    const uint16_t seg = SegmentOf(copy);
    const uint16_t at = SegOffset(&hook);
    const uint16_t number = Machine::FarRead16(seg, uint16_t(at + HB_INTERRUPT_NUMBER));
    const uint16_t entryOffset = Machine::FarRead16(seg, uint16_t(at + HB_ENTRY_OFFSET));
    const uint16_t entrySegment = Machine::FarRead16(seg, uint16_t(at + HB_ENTRY_SEGMENT));
    if (entrySegment == 0) return -1;

    const uint16_t vector = uint16_t(number * 4);
    if (Machine::FarRead16(0, uint16_t(vector + 2)) != entrySegment) return 0;
    if (Machine::FarRead16(0, vector) != entryOffset) return 0;

    Machine::DisableInterrupts();
    Machine::FarWrite16(0, vector, Machine::FarRead16(seg, uint16_t(at + HB_PREVIOUS_OFFSET)));
    Machine::FarWrite16(0, uint16_t(vector + 2), Machine::FarRead16(seg, uint16_t(at + HB_PREVIOUS_SEGMENT)));
    Machine::EnableInterrupts();
    Machine::FarWrite16(seg, uint16_t(at + HB_ENTRY_SEGMENT), 0);
    return -1;
}

int16_t ReleaseResident(uint16_t& copy) {
    const uint16_t seg = SegmentOf(copy);
    const uint16_t saved = GetCurrentProcess();
    const uint16_t owner = Machine::FarRead16(seg, SegOffset(&PspSegment));
    SetCurrentProcess(owner);
    const uint8_t link = LinkUpperMemory();

    // DOS clears nothing it hands out: the copy's signature goes back to
    // plain text while its memory is still its own, so that no later search
    // takes the freed image for a live copy.
    InvertStoredSignature(seg);
    int16_t result = -1;
    for (uint16_t mcb = FirstBlock();; mcb = BlockCursor) {
        if (Machine::FarRead16(mcb, Dos::McbOwner) == owner && !Dos::FreeBlock(uint16_t(mcb + 1))) {
            result = 0;
            break;
        }
        if (!NextBlock()) break;
    }

    RestoreUpperMemoryLink(link);
    // DOS refused a free: a copy that still has its program block stays
    // findable, so that a later removal tries again.
    if (result == 0 && Machine::FarRead16(uint16_t(owner - 1), Dos::McbOwner) == owner)
        InvertStoredSignature(seg);
    SetCurrentProcess(saved);
    return result;
}
