/*
 * Runs random operations on the text store and keeps a model beside it of what each variable,
 * table slot and pending temporary should hold. Step picks an action and its operands, predicts
 * from the model the result, the grant and whether the store compacts, makes the call and updates
 * the model; Check then walks the store's memory and compares the two. Start must come before the
 * first Step, because it resets store and model together. The prediction has to precede the call,
 * since it reads FreeBytes and FirstHole as the call will find them. An empty string means the
 * step held; any other text says what broke.
 */
#include "rig.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <sstream>
#include "platform/host/host.h"
#include "platform/segment.h"

namespace zp {
namespace {

using VarArray = TextDescriptor[StoreRig::VarCount];
using RecordArray = TableRecord[StoreRig::MaxTables];
using LiteralArea = uint8_t[2][StoreRig::MaxLiteral];
using LiteralArray = TextDescriptor[2];

// The rig's variables, table records and literals live in the program's
// segment like the core's own, so OwnerWords and positions are offsets there.
VarArray& Vars = HostSegmentObject<VarArray>();
// One record for each table that may be made, taken in order: table number i uses Records[i].
RecordArray& Records = HostSegmentObject<RecordArray>();
// Two areas, one for each side of a two-operand call, so that both operands can be literals at
// once.
LiteralArea& LiteralBytes = HostSegmentObject<LiteralArea>();
LiteralArray& Literals = HostSegmentObject<LiteralArray>();
TextDescriptor& Empty = HostSegmentObject<TextDescriptor>();

// Reads a 16-bit word low byte first, a byte at a time, so neither the host's byte order nor
// alignment matters.
uint16_t Word(uint32_t offset) {
    const uint8_t* p = SegPointer(uint16_t(offset));
    return uint16_t(p[0] | p[1] << 8);
}

// The store's end itself still counts as inside, since the text blocks or a table may stop exactly
// there. Offsets outside are printed as they are.
std::string At(uint32_t offset) {
    if (offset < StoreStart() || offset > StoreStart() + StoreSize) return "offset " + std::to_string(offset);
    return "store+" + std::to_string(offset - StoreStart());
}
bool IsTempSlot(const TextDescriptor* d) {
    return d >= &TempSlots[0] && d < &TempSlots[TempSlotCount];
}
// Built from pointer and length, so NUL bytes inside the text are kept.
std::string BytesOf(const TextDescriptor& t) {
    return std::string(reinterpret_cast<const char*>(TextBytes(t)), t.Length);
}

// Quoted, bytes outside printable ASCII as \xNN, long texts shortened.
std::string Show(const std::string& s) {
    const size_t shown = std::min<size_t>(s.size(), 24);
    std::string out = "\"";
    for (size_t i = 0; i < shown; ++i) {
        const uint8_t b = uint8_t(s[i]);
        // The quote and the backslash are written in hex too, so a quote in the output can only be
        // the closing one.
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += char(b);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    out += '"';
    if (s.size() > shown) out += "...(" + std::to_string(s.size()) + " bytes)";
    return out;
}

std::string Difference(const std::string& expected, const std::string& got) {
    std::ostringstream out;
    out << "expected " << Show(expected) << " (" << expected.size() << " bytes), got " << Show(got)
        << " (" << got.size() << " bytes)";
    size_t i = 0;
    while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
    // When one text is the beginning of the other no byte differs, and the two sizes already
    // printed tell them apart.
    if (i < expected.size() && i < got.size()) {
        char hex[96];
        snprintf(hex, sizeof hex, "; first difference at byte %zu: %02Xh expected, %02Xh read", i,
                 uint8_t(expected[i]), uint8_t(got[i]));
        out << hex;
    }
    return out.str();
}

// NUL counts as blank just as the space does; a tab or any other control byte stays.
bool Trimmed(char b) { return b == '\0' || b == ' '; }

// Positions count from 1 and 0 means not found: "C" in "ABC" gives 3. An empty pattern is found at
// 1, but not in an empty text, where std::string::find alone would report a match.
int16_t ExpectedFind(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) return text.empty() ? 0 : 1;
    const size_t at = text.find(pattern);
    return at == std::string::npos ? 0 : int16_t(at + 1);
}

// The order is tied to kWeight, which is indexed by these values; a new action needs its weight at
// the same place.
enum Action {
    kAssignLiteral,
    kAssignPlace,
    kAssignEmpty,
    kAssignTemp,
    kConcat,
    kChar,
    kUpper,
    kTrimLeft,
    kTrimRight,
    kNumber,
    kFind,
    kFirst,
    kTable,
    kActionCount
};
// Relative chances, 98 in all when every action is allowed, so a table is tried about once in 98
// steps. Assigning a temporary weighs most, as it is what carries results into variables and
// slots.
constexpr int kWeight[kActionCount] = {14, 8, 3, 26, 16, 4, 5, 5, 5, 4, 4, 3, 1};
bool MakesTemp(int a) {
    return a == kConcat || a == kChar || a == kUpper || a == kTrimLeft || a == kTrimRight ||
           a == kNumber;
}
// Actions that can take a temporary as an operand and so consume it.
bool Consumes(int a) {
    return a == kAssignTemp || a == kConcat || a == kUpper || a == kTrimLeft || a == kTrimRight ||
           a == kFind || a == kFirst;
}

}  // namespace

// Adds counter by counter; a counter added to Stats must be added here as well or totals will miss
// it.
void Stats::Add(const Stats& o) {
    steps += o.steps;
    reservations += o.reservations;
    compactions += o.compactions;
    cuts += o.cuts;
    emptied += o.emptied;
    tablesMade += o.tablesMade;
    tablesRefused += o.tablesRefused;
}

void StoreRig::Start() {
    Host::ResetMemory();
    InitTextStore(2048);
    places_.clear();
    // The variables take the first VarCount entries and table slots are appended later; PickPlace
    // depends on that split.
    for (int i = 0; i < VarCount; ++i) places_.push_back({&Vars[i], "", "V" + std::to_string(i)});
    tables_.clear();
    pending_.clear();
    step_ = 0;
    tempsMade_ = 0;
    holes_ = 0;
    recent_.clear();
    // One entry for each even offset of the 64 KiB segment, -1 where no known descriptor lies. It
    // is filled only once because Check puts back every entry it sets.
    if (ownerIndex_.empty()) ownerIndex_.assign(0x8000, -1);
}

std::string StoreRig::RecentSteps() const {
    std::string out;
    for (const std::string& s : recent_) out += "  " + s + "\n";
    return out;
}

// What the store can give after compacting: 2048 less the tables and the
// live blocks (length + 2 each) of every variable, slot and pending
// temporary.
uint16_t StoreRig::Obtainable() const {
    // Signed and wider than the sizes, so that an overfull model goes below zero and is clamped
    // instead of wrapping. With one table of 3 slots (14 bytes) and one text of 10 bytes (12 with
    // its OwnerWord), 2022 remain.
    int32_t room = StoreSize;
    for (const Table& t : tables_) room -= 4 * t.count + 2;
    for (const Place& p : places_)
        if (!p.value.empty()) room -= int32_t(p.value.size()) + 2;
    for (const Pending& t : pending_)
        if (!t.value.empty()) room -= int32_t(t.value.size()) + 2;
    return room < 0 ? 0 : uint16_t(room);
}

std::string StoreRig::NameOf(const TextDescriptor* desc) const {
    for (const Place& p : places_)
        if (p.desc == desc) return p.name;
    for (const Pending& t : pending_)
        if (t.desc == desc) return t.name;
    return "descriptor " + std::to_string(SegOffset(desc));
}

// The grant of ReserveSpace(request): the request when it fits once the
// store is compacted, else all there is. The store compacts when the
// request exceeds FreeBytes and there is a hole.
uint16_t StoreRig::Reserve(uint16_t request, Expect& e) {
    // Must run before the store's own call and before the model drops or changes an operand,
    // because the operands' blocks are still live while the store reserves.
    ++stats.reservations;
    // A request that fits in FreeBytes leaves the holes alone, and without a hole compacting would
    // gain nothing.
    e.compacts = request > FreeBytes && FirstHole != 0;
    if (e.compacts) ++stats.compactions;
    const uint16_t room = Obtainable();
    const uint16_t granted = std::min(request, room);
    e.room = "  {asks " + std::to_string(request) + ", FreeBytes " + std::to_string(FreeBytes) + ", " +
             std::to_string(room) + " to be had" + (e.compacts ? ", compacts" : "") + "}";
    return granted;
}

// The length a new text of `length` bytes gets: the grant less the
// OwnerWord, nothing when the grant is 2 bytes or fewer.
uint16_t StoreRig::Cut(uint16_t length, Expect& e) {
    // An empty text makes no reservation, so it can neither compact the store nor count as cut.
    if (length == 0) return 0;
    const uint16_t request = uint16_t(length + 2);
    const uint16_t granted = Reserve(request, e);
    // A text of 100 bytes asks for 102; if only 60 can be had it is cut to 58 bytes. A grant of 2
    // would leave room for the OwnerWord alone, so the text comes out empty and counts in both
    // cuts and emptied.
    if (granted < request) {
        ++stats.cuts;
        if (granted < 3) ++stats.emptied;
    }
    return granted >= 3 ? uint16_t(granted - 2) : 0;
}

// Lengths are mixed on purpose: 8 in 100 empty, 32 of 1 to 8 bytes, 35 of 9 to 100 and 25 of 101
// to 400. The largest must fit a literal area, since Literal copies the text there without a bound
// of its own.
std::string StoreRig::RandomText(Chooser& c) {
    const uint32_t r = c.Below(100);
    const size_t length = r < 8    ? 0
                          : r < 40 ? 1 + c.Below(8)
                          : r < 75 ? 9 + c.Below(92)
                                   : 101 + c.Below(300);
    std::string s(length, '\0');
    // One text in 30 is all NUL before the end runs are laid, which gives the trims texts that
    // vanish entirely.
    const bool blank = c.Below(30) == 0;
    for (char& ch : s) {
        uint8_t b;
        switch (blank ? 0 : c.Below(10)) {
            case 0: b = 0x00; break;
            case 1: case 2: b = 0x20; break;
            case 3: case 4: case 5: b = uint8_t('a' + c.Below(26)); break;
            case 6: b = uint8_t('A' + c.Below(26)); break;
            case 7: b = uint8_t(0x80 + c.Below(0x80)); break;
            default: b = uint8_t(c.Below(0x100)); break;
        }
        ch = char(b);
    }
    // Runs of NUL and space at either end, for the trims.
    for (int end = 0; end < 2 && length != 0; ++end) {
        // Each end gets a run of 1 to 5 blanks with a chance of one in four. In a short text the
        // two runs may overlap, which does no harm.
        if (c.Below(4) != 0) continue;
        const size_t run = std::min<size_t>(length, 1 + c.Below(5));
        for (size_t i = 0; i < run; ++i) s[end ? length - 1 - i : i] = c.Below(2) ? ' ' : '\0';
    }
    return s;
}

// Returns an index into places_. Once a table with slots exists, 3 picks in 10 go to a slot and
// the rest to a variable.
int StoreRig::PickPlace(Chooser& c) {
    const int slots = int(places_.size()) - VarCount;
    if (slots > 0 && c.Below(10) < 3) return VarCount + int(c.Below(uint32_t(slots)));
    return int(c.Below(VarCount));
}

StoreRig::Operand StoreRig::PlaceOperand(Chooser& c) {
    const int i = PickPlace(c);
    return {Operand::kPlace, places_[i].desc, places_[i].value, i, places_[i].name};
}

// The bytes lie outside the store, so the descriptor owns no block there. The operand is also
// noted in e.literals, which lets Check prove that the call left descriptor and bytes unchanged.
StoreRig::Operand StoreRig::Literal(Chooser& c, int area, Expect& e) {
    const std::string s = RandomText(c);
    memcpy(LiteralBytes[area], s.data(), s.size());
    Literals[area] = TextDescriptor{uint16_t(s.size()), SegOffset(LiteralBytes[area])};
    Operand o{Operand::kLiteral, &Literals[area], s, area, "lit" + Show(s)};
    e.literals.push_back(o);
    return o;
}

// Half the time a variable or slot, 45 times in 100 a literal, otherwise the empty text.
StoreRig::Operand StoreRig::NonTemp(Chooser& c, int area, Expect& e) {
    const uint32_t r = c.Below(100);
    if (r < 50) return PlaceOperand(c);
    if (r < 95) return Literal(c, area, e);
    return {Operand::kEmpty, &Empty, "", -1, "EmptyText()"};
}

// The index holds only until pending_ next loses an entry, so operands are matched by descriptor
// afterwards.
StoreRig::Operand StoreRig::Temp(int i) {
    return {Operand::kTemp, pending_[i].desc, pending_[i].value, i, pending_[i].name};
}

// The operation released its temporary operands: a freed block each, unless
// it was empty.
void StoreRig::Consume(const std::vector<const Operand*>& operands, Expect& e) {
    for (const Operand* o : operands) {
        if (o->kind != Operand::kTemp) continue;
        // An empty temporary owns no block, so releasing it leaves no hole to count.
        if (!o->value.empty()) ++e.releases;
        e.changed.push_back(o->desc);
    }
    // Erased by descriptor and not by index, because with two temporary operands the first removal
    // would shift the second.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& t) {
                                      for (const Operand* o : operands)
                                          if (o->kind == Operand::kTemp && o->desc == t.desc) return true;
                                      return false;
                                  }),
                   pending_.end());
}

// A new temporary: a slot of the rotation that no pending temporary (the
// operands included) holds.
std::string StoreRig::TakeResult(TextDescriptor& result, const std::string& value,
                                 const std::vector<const Operand*>& operands, Expect& e) {
    // Both tests come before Consume, while the operands still count as pending; a result placed
    // in an operand's own slot is therefore reported as a fault.
    if (!IsTempSlot(&result))
        return "the result is not a temporary slot (descriptor at offset " +
               std::to_string(SegOffset(&result)) + ")";
    for (const Pending& t : pending_)
        if (t.desc == &result) return "the result took the slot of the pending temporary " + t.name;
    Consume(operands, e);
    // Appended at the back, so pending_ stays in order of age and its first entry is the oldest,
    // which Step relies on when it forces one to be consumed.
    pending_.push_back({&result, value, step_, "t" + std::to_string(tempsMade_++)});
    e.changed.push_back(&result);
    e.call = pending_.back().name + " = " + e.call;
    return "";
}

// Makes one random call and checks it. The same sequence of choices from c repeats the same calls,
// as nothing else here is random.
std::string StoreRig::Step(Chooser& c) {
    ++stats.steps;
    ++step_;
    // A pending temporary is consumed within three steps (a step takes at
    // most one slot of the rotation of 20); no more than MaxPending are
    // pending at once.
    const bool forced = !pending_.empty() && step_ - pending_[0].made >= 3;
    const bool full = pending_.size() >= size_t(MaxPending);
    int weights[kActionCount];
    int total = 0;
    for (int a = 0; a < kActionCount; ++a) {
        bool allowed = true;
        if (a == kAssignTemp && pending_.empty()) allowed = false;
        if (a == kTable && tables_.size() >= size_t(MaxTables)) allowed = false;
        // When forced, only consuming actions keep their weight. Assigning the temporary is among
        // them, so the total cannot be zero.
        if (forced && !Consumes(a)) allowed = false;
        // These two make a temporary without taking one. The other makers stay allowed when full,
        // because they are then made to consume one for the one they add.
        if (full && (a == kChar || a == kNumber)) allowed = false;
        weights[a] = allowed ? kWeight[a] : 0;
        total += weights[a];
    }
    // Weighted choice: with all actions allowed a pick of 20 passes the first weight, 14, leaving
    // 6, which is below 8, so kAssignPlace is chosen. An action of weight 0 is passed over
    // whatever the pick.
    int action = 0;
    for (int pick = int(c.Below(uint32_t(total))); pick >= weights[action]; ++action)
        pick -= weights[action];
    // The temporary this step must consume, if any.
    int needed = -1;
    // Entry 0 is the oldest pending temporary, the one whose slot the rotation would reach first.
    if (forced) needed = 0;
    else if (action == kAssignTemp || (full && MakesTemp(action)))
        needed = int(c.Below(uint32_t(pending_.size())));

    Expect e;
    // Where each block lies before the call, for the check on movement at the end. Empty texts are
    // left out, as their Position means nothing.
    std::vector<Moved> before;
    for (const Place& p : places_)
        if (!p.value.empty()) before.push_back({p.desc, p.desc->Position});
    for (const Pending& t : pending_)
        if (!t.value.empty()) before.push_back({t.desc, t.desc->Position});

    // One operand; a temporary when needed, sometimes one otherwise.
    auto single = [&]() -> Operand {
        if (needed >= 0) return Temp(needed);
        if (!pending_.empty() && c.Below(10) < 4) return Temp(int(c.Below(uint32_t(pending_.size()))));
        return NonTemp(c, 0, e);
    };
    // Two operands, never the same temporary twice.
    auto pair = [&](Operand& left, Operand& right) {
        int temps[2] = {-1, -1};
        if (needed >= 0) {
            // The temporary that must go is put on either side at random, so both operand
            // positions get to release one.
            temps[c.Below(2)] = needed;
        } else {
            for (int& t : temps)
                if (!pending_.empty() && c.Below(10) < 3) t = int(c.Below(uint32_t(pending_.size())));
            // One call cannot consume the same temporary twice, so the right side falls back to
            // another kind of operand.
            if (temps[0] >= 0 && temps[0] == temps[1]) temps[1] = -1;
        }
        for (int side = 0; side < 2; ++side) {
            // With exactly two pending and one already chosen, the free side takes the other one
            // time in three; 1 - other turns 0 into 1 and 1 into 0. This makes calls that release
            // two temporaries more frequent.
            int other = temps[1 - side];
            if (temps[side] < 0 && other >= 0 && pending_.size() == 2 && c.Below(3) == 0)
                temps[side] = 1 - other;
        }
        // The left operand uses literal area 0 and the right one area 1; sharing an area would
        // overwrite the first literal.
        left = temps[0] >= 0 ? Temp(temps[0]) : NonTemp(c, 0, e);
        right = temps[1] >= 0 ? Temp(temps[1]) : NonTemp(c, 1, e);
    };

    std::string broke;
    switch (action) {
        case kAssignLiteral:
        case kAssignPlace:
        case kAssignEmpty: {
            // Destination and source are picked independently, so a place can also be assigned to
            // itself.
            Place& dest = places_[PickPlace(c)];
            const Operand source = action == kAssignLiteral ? Literal(c, 0, e)
                                   : action == kAssignPlace ? PlaceOperand(c)
                                                            : Operand{Operand::kEmpty, &Empty, "", -1, "EmptyText()"};
            e.call = "AssignText(" + dest.name + ", " + source.name + ")";
            // A copy gets the grant less 2 bytes; with 2 bytes or fewer the
            // destination keeps its value.
            std::string result = dest.value;
            bool changes = true;
            if (!source.value.empty()) {
                // Worked out while the destination still has its old value in the model: the old
                // block is not room for the new copy, even though it is freed by the same call.
                const uint16_t length = Cut(uint16_t(source.value.size()), e);
                changes = length != 0;
                if (changes) result = source.value.substr(0, length);
            } else {
                // An empty source needs no space, so this assignment succeeds even in a full
                // store.
                result.clear();
            }
            if (changes) {
                if (!dest.value.empty()) ++e.releases;
                e.changed.push_back(dest.desc);
            }
            AssignText(*dest.desc, *source.desc);
            dest.value = result;
            break;
        }
        case kAssignTemp: {
            Place& dest = places_[PickPlace(c)];
            const Operand temp = Temp(needed);
            e.call = "AssignText(" + dest.name + ", " + temp.name + ")";
            // The temporary's block moves to the destination; the old value is freed.
            if (!dest.value.empty()) ++e.releases;
            // No new space is asked for, so the value cannot be cut. Both descriptors change
            // hands, which exempts them from the movement check.
            e.changed.push_back(dest.desc);
            e.changed.push_back(temp.desc);
            AssignText(*dest.desc, *temp.desc);
            dest.value = temp.value;
            pending_.erase(pending_.begin() + needed);
            break;
        }
        case kConcat: {
            Operand left, right;
            pair(left, right);
            e.call = "ConcatText(" + left.name + ", " + right.name + ")";
            const std::string joined = left.value + right.value;
            // Both operands still count as live here, so joining 300 and 200 bytes needs 502 free
            // bytes beside the operands' own blocks.
            const uint16_t length = Cut(uint16_t(joined.size()), e);
            TextDescriptor& result = ConcatText(*left.desc, *right.desc);
            broke = TakeResult(result, joined.substr(0, length), {&left, &right}, e);
            break;
        }
        case kUpper:
        case kTrimLeft:
        case kTrimRight: {
            const Operand text = single();
            std::string value = text.value;
            if (action == kUpper) {
                e.call = "UpperCase(" + text.name + ")";
                // Only the ASCII letters change, 61h to 41h for example; bytes above 127 stay as
                // they are.
                for (char& ch : value)
                    if (ch >= 'a' && ch <= 'z') ch = char(ch - 0x20);
            } else if (action == kTrimLeft) {
                e.call = "TrimLeft(" + text.name + ")";
                size_t skip = 0;
                while (skip < value.size() && Trimmed(value[skip])) ++skip;
                value.erase(0, skip);
            } else {
                e.call = "TrimRight(" + text.name + ")";
                while (!value.empty() && Trimmed(value.back())) value.pop_back();
            }
            const uint16_t length = Cut(uint16_t(value.size()), e);
            TextDescriptor& result = action == kUpper      ? UpperCase(*text.desc)
                                     : action == kTrimLeft ? TrimLeft(*text.desc)
                                                           : TrimRight(*text.desc);
            broke = TakeResult(result, value.substr(0, length), {&text}, e);
            break;
        }
        case kChar: {
            // One code in four comes from the whole 16-bit range, of which only the low byte is
            // expected in the text: 321 is 141h and gives 41h, the letter A.
            const int16_t code = int16_t(c.Below(4) == 0 ? c.Below(0x10000) : c.Below(0x100));
            e.call = "CharText(" + std::to_string(code) + ")";
            const uint16_t length = Cut(1, e);
            TextDescriptor& result = CharText(code);
            broke = TakeResult(result, std::string(length, char(uint8_t(code))), {}, e);
            break;
        }
        case kNumber: {
            int16_t n;
            // Half of the draws are the edge values 0, -1 and the two ends of the 16-bit range;
            // the others are small numbers or any value.
            switch (c.Below(8)) {
                case 0: n = 0; break;
                case 1: n = -32768; break;
                case 2: n = 32767; break;
                case 3: n = -1; break;
                case 4: case 5: n = int16_t(int(c.Below(200)) - 100); break;
                default: n = int16_t(c.Below(0x10000)); break;
            }
            e.call = "NumberText(" + std::to_string(n) + ")";
            // A number that is not negative gets a space in place of the sign, so 5 prints as a
            // space and 5. The value is widened before negation because 32768 does not fit in 16
            // bits.
            const std::string printed = (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -int32_t(n) : int32_t(n));
            const uint16_t length = Cut(uint16_t(printed.size()), e);
            TextDescriptor& result = NumberText(n);
            broke = TakeResult(result, printed.substr(0, length), {}, e);
            break;
        }
        case kFind: {
            Operand text, pattern;
            pair(text, pattern);
            e.call = "FindText(" + text.name + ", " + pattern.name + ")";
            // Searching reserves nothing, so the expected position comes from the full texts with
            // no cut to allow for.
            const int16_t expected = ExpectedFind(text.value, pattern.value);
            const int16_t got = FindText(*text.desc, *pattern.desc);
            Consume({&text, &pattern}, e);
            if (got != expected)
                broke = "gave " + std::to_string(got) + ", expected " + std::to_string(expected);
            break;
        }
        case kFirst: {
            const Operand text = single();
            e.call = "FirstCode(" + text.name + ")";
            // Empty gives -1, which keeps it apart from a text that starts with NUL, where the
            // answer is 0. The byte is taken unsigned, so FFh gives 255.
            const int16_t expected = text.value.empty() ? -1 : int16_t(uint8_t(text.value[0]));
            const int16_t got = FirstCode(*text.desc);
            Consume({&text}, e);
            if (got != expected)
                broke = "gave " + std::to_string(got) + ", expected " + std::to_string(expected);
            break;
        }
        case kTable: {
            // Mostly a few slots; sometimes none, one that just fails, one
            // whose size overflows, or one that takes all a full store has.
            const uint16_t room = Obtainable();
            uint32_t count;
            // With 100 bytes to be had, the count that just fails is 98 / 4 + 1 = 25 slots, which
            // need 102 bytes; the largest that fits is 24 slots, needing 98. The overflow kind
            // uses 16383, the last count whose size fits in 16 bits, or anything above it.
            const uint32_t kind = c.Below(20);
            if (kind < 14) count = 1 + c.Below(MaxSlots);
            else if (kind < 16) count = 0;
            else if (kind < 18) count = room < 2 ? 0 : (room - 2) / 4 + 1;
            else if (kind < 19) count = c.Below(2) ? 16383 : 16384 + c.Below(0x10000 - 16384);
            else if (room >= 2 && (room - 2) / 4u <= uint32_t(MaxSlots)) count = (room - 2) / 4u;
            else count = 1 + c.Below(MaxSlots);
            const std::string name = "R" + std::to_string(tables_.size());
            TableRecord& record = Records[tables_.size()];
            e.call = "ReserveTable(" + name + ", " + std::to_string(count) + ")";
            bool fits = false;
            // 16383 slots need 65534 bytes, which can still be asked for and refused. From 16384
            // on the size no longer fits in 16 bits, so a refusal without any reservation or
            // compaction is expected.
            if (4 * count <= 0xFFFF) {
                const uint16_t need = uint16_t(4 * count + 2);
                // A table takes its whole size or nothing, unlike a text, which accepts a smaller
                // grant. The reservation may compact the store even when the table is then
                // refused.
                fits = Reserve(need, e) == need;
            }
            const bool made = ReserveTable(record, uint16_t(count));
            if (made != fits) {
                broke = std::string("gave ") + (made ? "true" : "false") + ", expected " + (fits ? "true" : "false");
            } else if (made) {
                ++stats.tablesMade;
                // Summed before the new table joins tables_, so it gives the bottom of the older
                // tables, which is where the new block must end.
                uint32_t below = StoreStart() + StoreSize;
                for (const Table& t : tables_) below -= 4 * t.count + 2;
                // Base lies 4 bytes below the block so that slot i is at Base + 4 * i with i from
                // 1. For a first table of 3 slots the block starts at store+2034, Base is
                // store+2030 and the OwnerWord sits at store+2046.
                const uint16_t base = uint16_t(below - (4 * count + 2) - 4);
                tables_.push_back({&record, uint16_t(count), base});
                for (uint32_t i = 1; i <= count; ++i)
                    places_.push_back({reinterpret_cast<TextDescriptor*>(SegPointer(uint16_t(base + 4 * i))), "",
                                       name + "[" + std::to_string(i) + "]"});
            } else {
                ++stats.tablesRefused;
                // The record is the next one not yet in use, so a refusal has to leave both fields
                // at zero.
                if (record.Count != 0 || record.Base != 0)
                    broke = "refused, but changed the record to {" + std::to_string(record.Count) + ", " +
                            std::to_string(record.Base) + "}";
            }
            break;
        }
    }

    // Recorded before Check runs, so that a failing step is the last line of RecentSteps.
    recent_.push_back(e.call + e.room);
    if (recent_.size() > 24) recent_.pop_front();
    if (trace) printf("%6llu %s%s\n", (unsigned long long)stats.steps, e.call.c_str(), e.room.c_str());
    // Skipped when the call already gave a wrong answer: the model may then be only half updated,
    // and a second message would mislead.
    if (broke.empty()) broke = Check(e, before);
    return broke.empty() ? "" : e.call + ": " + broke;
}

// Compares the whole store with the model and returns the first rule found broken. The block walk
// comes first because the later text comparison uses the ownership it establishes.
std::string StoreRig::Check(const Expect& e, const std::vector<Moved>& before) {
    std::ostringstream why;
    const uint32_t start = StoreStart();
    uint32_t tableBytes = 0;
    for (const Table& t : tables_) tableBytes += 4u * t.count + 2;
    // Every byte of the store is text area, free space or table. The sum is made in 32 bits so
    // that wrong counters cannot wrap round to the right total.
    if (uint32_t(UsedBytes) + FreeBytes + tableBytes != StoreSize) {
        why << "UsedBytes " << UsedBytes << " + FreeBytes " << FreeBytes << " + tables " << tableBytes
            << " is not 2048";
        return why.str();
    }

    // Every descriptor that may own a block: variables, slots, pending temporaries.
    struct Known {
        const TextDescriptor* desc;
        const std::string* value;
        const std::string* name;
    };
    std::vector<Known> known;
    for (const Place& p : places_) known.push_back({p.desc, &p.value, &p.name});
    for (const Pending& t : pending_) known.push_back({t.desc, &t.value, &t.name});
    // Descriptors are indexed by half their offset, which works because they lie at even offsets;
    // that also leaves the OwnerWord's lowest bit free to mark a freed block.
    for (size_t k = 0; k < known.size(); ++k) ownerIndex_[SegOffset(known[k].desc) / 2] = int16_t(k);
    // The destructor clears the entries on each of the many returns below. A stale entry would let
    // a later walk accept a block whose temporary is long gone.
    struct Clear {
        std::vector<int16_t>& index;
        const std::vector<Known>& known;
        ~Clear() {
            for (const Known& k : known) index[SegOffset(k.desc) / 2] = -1;
        }
    } clear{ownerIndex_, known};

    // The text blocks, by their OwnerWords, from the store's start to UsedBytes.
    const uint32_t end = start + UsedBytes;
    // Set when the walk meets a descriptor's block, so a text that reads correctly but lies in no
    // block of its own is still caught.
    std::vector<char> owns(known.size(), 0);
    uint32_t at = start, lowestHole = 0;
    int holes = 0;
    while (at < end) {
        if (end - at < 2) {
            why << "a block's OwnerWord at " << At(at) << " is cut by the end of the text blocks";
            return why.str();
        }
        const uint16_t word = Word(at);
        uint32_t span;
        if (word & 1) {
            // A freed block's word is twice its length plus 1: 21 means 10 bytes, and with the
            // word itself the block spans 12.
            span = word / 2 + 2u;
            ++holes;
            // Two bytes past the block's start, the same way Position points past the OwnerWord.
            // The walk goes upward, so the first hole met is the lowest.
            if (lowestHole == 0) lowestHole = at + 2;
        } else {
            const int k = ownerIndex_[word / 2];
            if (k < 0) {
                why << "the block at " << At(at) << " names descriptor " << word;
                const auto* d = reinterpret_cast<const TextDescriptor*>(SegPointer(word));
                if (IsTempSlot(d)) why << " (temporary slot " << d - TempSlots << ", not pending)";
                else why << ", which is no variable, slot or pending temporary";
                return why.str();
            }
            const TextDescriptor& d = *known[k].desc;
            // The link must hold both ways: the OwnerWord names the descriptor and the descriptor
            // points back just behind it. An empty text may not own a block.
            if (d.Position != at + 2 || d.Length == 0) {
                why << "the block at " << At(at) << " names " << *known[k].name << ", which holds {Length "
                    << d.Length << ", Position " << At(d.Position) << "}";
                return why.str();
            }
            owns[k] = 1;
            span = d.Length + 2u;
        }
        // Each span is at least 2 bytes, so the walk always advances, and this test keeps it from
        // stepping over the end.
        if (span > end - at) {
            why << "the block at " << At(at) << " (" << span << " bytes) runs past UsedBytes (" << At(end) << ")";
            return why.str();
        }
        at += span;
    }
    if (FirstHole != lowestHole) {
        why << "FirstHole is " << (FirstHole ? At(FirstHole) : "0") << ", the lowest freed block "
            << (lowestHole ? At(lowestHole) : "none");
        return why.str();
    }
    // Compaction removes all earlier holes, then each release adds one. With 3 holes before, a
    // compacting call that frees one block must leave exactly 1; neighbouring holes are counted
    // separately, not merged.
    const int expectedHoles = (e.compacts ? 0 : holes_) + e.releases;
    if (holes != expectedHoles) {
        why << holes << " freed blocks, expected " << expectedHoles << " (" << holes_ << " before, "
            << (e.compacts ? "compacted" : "no compaction") << ", " << e.releases << " freed by the call)";
        return why.str();
    }
    // The base for the next step's count.
    holes_ = holes;

    // Every text reads what the model says it holds.
    for (size_t k = 0; k < known.size(); ++k) {
        const TextDescriptor& d = *known[k].desc;
        const std::string& value = *known[k].value;
        if (value.empty()) {
            if (d.Length != 0) {
                why << *known[k].name << ": expected empty, holds Length " << d.Length;
                return why.str();
            }
            continue;
        }
        // Lengths are compared first, so memcmp cannot read past the end of the expected value.
        if (d.Length != value.size() || !owns[k] || memcmp(TextBytes(d), value.data(), d.Length) != 0) {
            why << *known[k].name << ": " << Difference(value, BytesOf(d));
            if (!owns[k]) why << "; Position " << At(d.Position) << " is no block it owns";
            return why.str();
        }
    }
    // A consumed temporary must have been emptied by the call that took it, or its slot would
    // still claim a block that has been freed or handed on.
    for (uint16_t i = 0; i < TempSlotCount; ++i) {
        bool pending = false;
        for (const Pending& t : pending_) pending = pending || t.desc == &TempSlots[i];
        if (!pending && TempSlots[i].Length != 0) {
            why << "temporary slot " << i << " is not pending but holds Length " << TempSlots[i].Length;
            return why.str();
        }
    }
    for (const Operand& o : e.literals) {
        const TextDescriptor& d = Literals[o.index];
        if (d.Length != o.value.size() || d.Position != SegOffset(LiteralBytes[o.index]) || BytesOf(d) != o.value) {
            why << "the literal operand changed: " << Difference(o.value, BytesOf(d));
            return why.str();
        }
    }

    // The tables, from the top down, each block ending in its record's address.
    uint32_t top = start + StoreSize;
    // Tables lie in the order they were made, each directly below the one before, so top moves
    // down by one block a turn.
    for (size_t i = 0; i < tables_.size(); ++i) {
        const Table& t = tables_[i];
        const uint32_t block = top - (4u * t.count + 2);
        if (Word(top - 2) != SegOffset(t.record) || t.record->Count != t.count || t.record->Base != t.base ||
            block - 4 != t.base) {
            why << "table R" << i << " (" << t.count << " slots, block at " << At(block) << "): record {"
                << t.record->Count << ", " << t.record->Base << "}, OwnerWord " << Word(top - 2);
            return why.str();
        }
        top = block;
    }
    // Texts grow up from the start and tables down from the end; they may touch but not overlap.
    if (end > top) {
        why << "the text blocks end at " << At(end) << ", above the tables' bottom " << At(top);
        return why.str();
    }

    // Blocks move only when the store compacts, then only down and in order.
    std::vector<std::pair<uint16_t, const Moved*>> kept;
    for (const Moved& m : before) {
        // The call gave these descriptors a new value or took theirs away, so their old position
        // says nothing.
        if (std::find(e.changed.begin(), e.changed.end(), m.desc) != e.changed.end()) continue;
        const uint16_t now = m.desc->Position;
        if (!e.compacts && now != m.position) {
            why << NameOf(m.desc) << " moved from " << At(m.position) << " to " << At(now) << " with no compaction due";
            return why.str();
        }
        if (now > m.position) {
            why << NameOf(m.desc) << " moved up from " << At(m.position) << " to " << At(now);
            return why.str();
        }
        kept.push_back({m.position, &m});
    }
    // Sorted by old position, the new positions must rise strictly. Equal ones would mean that two
    // texts share a block.
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].second->desc->Position <= kept[i - 1].second->desc->Position) {
            why << "compaction changed the order of " << NameOf(kept[i - 1].second->desc) << " and "
                << NameOf(kept[i].second->desc);
            return why.str();
        }
    }
    return "";
}

}  // namespace zp
