// Text operations only the installer uses, and the text table. Transient.
#include "text/text.h"
#include "platform/libc.h"

namespace {
// Tabs are not trimmed.
bool IsTrimmed(uint8_t b) { return b == 0x00 || b == 0x20; }
}  // namespace

TextDescriptor& TrimLeft(const TextDescriptor& text) {
    uint16_t skip = 0;
    while (skip < text.Length && IsTrimmed(TextBytes(text)[skip])) ++skip;
    TextDescriptor& result = NewTempText(uint16_t(text.Length - skip));
    // The source address is worked out again here because NewTempText may have compacted the
    // store; the count still holds, as the bytes themselves do not change.
    CopyForward(TextBytes(result), TextBytes(text) + skip, result.Length);
    ReleaseIfTemp(text);
    return result;
}

TextDescriptor& TrimRight(const TextDescriptor& text) {
    uint16_t keep = text.Length;
    while (keep > 0 && IsTrimmed(TextBytes(text)[keep - 1])) --keep;
    TextDescriptor& result = NewTempText(keep);
    CopyForward(TextBytes(result), TextBytes(text), result.Length);
    ReleaseIfTemp(text);
    return result;
}

int16_t FirstCode(const TextDescriptor& text) {
    // -1 cannot be mistaken for a byte, which gives 0 to 255.
    if (text.Length == 0) return -1;
    int16_t code = TextBytes(text)[0];
    ReleaseIfTemp(text);
    return code;
}

namespace {

// A sign place, then the digits without leading zeros.
TextDescriptor& DigitsText(uint16_t magnitude, uint8_t sign) {
    // 65,535 needs five digits, so the buffer is long enough for every magnitude.
    uint8_t digits[6];
    uint16_t count = 0;
    // The body runs at least once, so 0 gives the digit 0. Digits come lowest first: 305 is stored
    // as 5, 0, 3 and read backwards below.
    do {
        digits[count++] = uint8_t('0' + magnitude % 10);
        magnitude = uint16_t(magnitude / 10);
    } while (magnitude != 0);
    TextDescriptor& result = NewTempText(uint16_t(count + 1));
    uint8_t* out = TextBytes(result);
    for (uint16_t i = 0; i < result.Length; ++i) out[i] = i == 0 ? sign : digits[count - i];
    return result;
}

}  // namespace

TextDescriptor& CountText(uint16_t n) { return DigitsText(n, ' '); }

bool ReserveTable(TableRecord& record, uint16_t count) {
    uint32_t slotBytes = 4u * count;
    // At most 16,383 slots pass; their 65,532 bytes and the closing word still fit in 16 bits.
    if (slotBytes > 0xFFFF) return false;
    uint16_t need = uint16_t(slotBytes + 2);
    uint16_t block = ReserveBlock(need);
    if (block == 0) return false;
    uint8_t* bytes = SegPointer(block);
    // Zeroed slots are empty texts that own no block.
    for (uint16_t i = 0; i < slotBytes; ++i) bytes[i] = 0;
    *reinterpret_cast<uint16_t*>(bytes + slotBytes) = SegOffset(&record);
    record.Count = count;
    // Slots count from 1, so Base lies one slot below the block and slot 1 falls on its first
    // byte.
    record.Base = uint16_t(block - 4);
    return true;
}
