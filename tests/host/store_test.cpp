// The TextStore and the text operations.
#include <string.h>
#include <functional>
#include <random>
#include "support.h"
#include "text/console.h"

namespace {
using namespace zt;

// Variables and tables of the tests, inside the program's segment like the
// core's own (OwnerWords are offsets of their descriptors).
using VarArray = TextDescriptor[8];
// A text's block is a two-byte OwnerWord followed by its bytes, and Position points past the
// OwnerWord to the first byte. A live block's OwnerWord holds the offset of its descriptor; a
// freed one holds the odd value 2 * length + 1. Blocks grow up from StoreStart() and tables grow
// down from the top, with FreeBytes between them. The tests check these words directly, so a
// change of layout must be followed here.
RESIDENT_VAR(VarArray, V);
// Filler text: LeaveFree sizes it so that an exact number of bytes remains, which lets a case sit
// right at a limit.
RESIDENT_VAR(TextDescriptor, Pad);
// Two records are needed to show that a second table goes directly below the first.
RESIDENT_VAR(TableRecord, TableA);
RESIDENT_VAR(TableRecord, TableB);
TRANSIENT_VAR(TextDescriptor, InstallerText);

// Copies the whole 64 KiB segment, so a comparison covers descriptors, counters and stale bytes as
// well as live text.
std::vector<uint8_t> SegmentSnapshot() {
    return std::vector<uint8_t>(SegPointer(0), SegPointer(0) + 0x10000);
}

class StoreTest : public HostTest {};

TEST_F(StoreTest, StartsEmpty) {
    EXPECT_EQ(UsedBytes, 0);
    EXPECT_EQ(FreeBytes, 2048);
    EXPECT_EQ(FirstHole, 0);
    EXPECT_TRUE(StoreIsConsistent());
}

// ReserveSpace over a store holding V0 (100 bytes), a 200-byte hole and
// Pad, with `free` bytes left after Pad.
TEST_F(StoreTest, ReserveSpaceGrantsCompactsOrGivesWhatIsLeft) {
    // The grant is the smaller of the request and what can be had. A request of 50 fits the 50
    // free bytes and leaves the hole alone; 51 does not, so compaction raises the free bytes to
    // 250; 251 then gets only 250.
    struct Case {
        uint16_t free, request, granted;
        bool compacts;
    } cases[] = {
        {50, 40, 40, false},   {50, 50, 50, false},  {50, 51, 51, true},
        {50, 250, 250, true},  {50, 251, 250, true}, {50, 2048, 250, true},
        {0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free << ", request " << c.request);
        // The sums below assume an empty 2048-byte store, so each case has to start afresh.
        Reset();
        Fill(V[0], 98);
        Fill(V[1], 198);
        LeaveFree(Pad, c.free);
        // Released only once Pad lies above it, so the 200 bytes can be regained only by sliding
        // Pad down.
        ReleaseText(V[1]);
        // UsedBytes still counts the freed block; it drops by 200 only when compaction closes the
        // hole.
        const uint16_t used = UsedBytes;
        // A grant takes nothing by itself: FreeBytes and UsedBytes show no deduction for it
        // afterwards.
        EXPECT_EQ(ReserveSpace(c.request), c.granted);
        if (c.compacts) {
            EXPECT_EQ(FirstHole, 0);
            EXPECT_EQ(FreeBytes, c.free + 200);
            EXPECT_EQ(UsedBytes, used - 200);
        } else {
            EXPECT_NE(FirstHole, 0);
            EXPECT_EQ(FreeBytes, c.free);
            EXPECT_EQ(UsedBytes, used);
        }
        EXPECT_TRUE(StoreIsConsistent());
    }
}

TEST_F(StoreTest, NewTempTextTakesWhatItIsGranted) {
    // A text gets at most the obtainable bytes less two for its OwnerWord. With 4 free and a hole
    // of 3, seven bytes are obtainable after compaction, so a request for 10 gives length 5. Two
    // bytes or fewer give an empty text that takes no block at all.
    struct Case {
        uint16_t free, hole;  // hole: bytes of a freed block below Pad (0: none)
        uint16_t length, expected;
    } cases[] = {
        {2048, 0, 0, 0}, {2048, 0, 10, 10}, {12, 0, 10, 10}, {7, 0, 10, 5},
        {4, 3, 10, 5},   {3, 0, 10, 1},     {2, 0, 10, 0},   {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free << " + hole " << c.hole << ", length "
                                        << c.length);
        Reset();
        if (c.hole) Fill(V[1], uint16_t(c.hole - 2));
        if (c.free < 2048) LeaveFree(Pad, c.free);
        if (c.hole) ReleaseText(V[1]);
        const uint16_t obtainable = uint16_t(FreeBytes + c.hole);
        TextDescriptor& t = NewTempText(c.length);
        EXPECT_TRUE(IsTemp(t));
        EXPECT_EQ(t.Length, c.expected);
        uint16_t taken = c.expected ? uint16_t(c.expected + 2) : 0;
        // The hole is added only while it still exists; after compaction its bytes are already
        // part of FreeBytes and would be counted twice.
        EXPECT_EQ(FreeBytes + (c.hole && FirstHole ? c.hole : 0), obtainable - taken);
        if (t.Length) {
            EXPECT_EQ(OwnerWordOf(t), SegOffset(&t));
        }
        EXPECT_TRUE(StoreIsConsistent());
    }
}

TEST_F(StoreTest, TemporariesRotateThroughTwentySlots) {
    // Empty temporaries take no store, so the loop can go round the slots twice and one step
    // further without running out of room.
    for (int i = 0; i < 2 * TempSlotCount + 1; ++i)
        EXPECT_EQ(&NewTempText(0), &TempSlots[i % TempSlotCount]) << "temporary " << i + 1;
    // The other operations that make a temporary take the next slot too.
    InitTextStore(zt::TestStoreSize);
    // The arguments are literals, which take no slot, so consecutive slots prove that each
    // operation makes exactly one temporary.
    EXPECT_EQ(&CharText('A'), &TempSlots[0]);
    EXPECT_EQ(&ConcatText(LIT("A"), LIT("B")), &TempSlots[1]);
    EXPECT_EQ(&UpperCase(LIT("a")), &TempSlots[2]);
    EXPECT_EQ(&TrimLeft(LIT("a")), &TempSlots[3]);
    EXPECT_EQ(&TrimRight(LIT("a")), &TempSlots[4]);
    EXPECT_EQ(&NumberText(1), &TempSlots[5]);
}

TEST_F(StoreTest, ReleaseFreesTheBlockAndLowersFirstHole) {
    Fill(V[0], 10);
    Fill(V[1], 20);
    Fill(V[2], 30);
    // Positions are saved first because the checks read the OwnerWords of blocks whose descriptors
    // have since been released.
    const uint16_t p0 = V[0].Position, p1 = V[1].Position, p2 = V[2].Position;
    const uint16_t used = UsedBytes, free = FreeBytes;

    // The middle block goes first so that the next two releases try both sides of it: FirstHole is
    // the Position of the lowest freed block and must ignore a higher one.
    ReleaseText(V[1]);
    EXPECT_EQ(V[1].Length, 0);
    EXPECT_EQ(WordAt(uint16_t(p1 - 2)), 2 * 20 + 1);
    EXPECT_EQ(FirstHole, p1);
    ReleaseText(V[2]);  // higher: FirstHole stays
    EXPECT_EQ(WordAt(uint16_t(p2 - 2)), 2 * 30 + 1);
    EXPECT_EQ(FirstHole, p1);
    ReleaseText(V[0]);  // lower: FirstHole follows
    EXPECT_EQ(WordAt(uint16_t(p0 - 2)), 2 * 10 + 1);
    EXPECT_EQ(FirstHole, p0);

    // Releasing only marks blocks; even with all three freed, the bytes return to FreeBytes no
    // earlier than CompactStore.
    EXPECT_EQ(UsedBytes, used);
    EXPECT_EQ(FreeBytes, free);
    EXPECT_TRUE(StoreIsConsistent());
    CompactStore();
    EXPECT_EQ(UsedBytes, 0);
    EXPECT_EQ(FreeBytes, 2048);
}

TEST_F(StoreTest, ReleasesThatChangeNothing) {
    Fill(V[0], 10);
    AssignText(V[1], UpperCase(LIT("abc")));
    const TextDescriptor literal = LIT("LITERAL");
    struct Case {
        const char* what;
        std::function<void()> release;
    } cases[] = {
        {"ReleaseText of an empty text", [] { ReleaseText(V[2]); }},
        {"ReleaseText of an empty temporary", [] { ReleaseText(NewTempText(0)); }},
        {"ReleaseIfTemp of a variable", [] { ReleaseIfTemp(V[0]); }},
        {"ReleaseIfTemp of a literal", [&] { ReleaseIfTemp(literal); }},
        {"ReleaseIfTemp of an empty temporary", [] { ReleaseIfTemp(NewTempText(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NewTempText moves TempIndex on. Putting it back makes the second release use the same
        // slot as the first, and removes the one difference the snapshots would otherwise show.
        uint16_t index = TempIndex;
        c.release();
        TempIndex = index;  // the empty temporaries above advance the rotation
        // Taken after a first call, so that any setting up of the temporary's slot is done and
        // only the effect of repeating the release is compared.
        auto before = SegmentSnapshot();
        c.release();
        TempIndex = index;
        EXPECT_TRUE(SegmentSnapshot() == before);
    }
    EXPECT_EQ(Str(V[0]), std::string(10, '#'));
    EXPECT_EQ(Str(V[1]), "ABC");
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, ReleaseIfTempFreesOnlyTemporaries) {
    TextDescriptor& t = UpperCase(LIT("temp"));
    // Kept before the release, since the freed mark, 2 * 4 + 1 = 9, is looked up at the old block.
    const uint16_t at = t.Position;
    ReleaseIfTemp(t);
    EXPECT_EQ(t.Length, 0);
    EXPECT_EQ(WordAt(uint16_t(at - 2)), 2 * 4 + 1);
    EXPECT_EQ(FirstHole, at);
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, CompactionSlidesLiveBlocksDownInOrder) {
    // A, B, slot 1, C, D, slot 2, E; then B and D freed.
    ASSERT_TRUE(ReserveTable(TableA, 3));
    const uint16_t base = TableA.Base;
    AssignText(V[0], LIT("AAAAA"));
    AssignText(V[1], LIT("BBBBBB"));
    AssignText(SlotOf(TableA, 1), LIT("SLOT-ONE"));
    AssignText(V[2], LIT("CCCCCCC"));
    AssignText(V[3], LIT("DDDDDDDD"));
    AssignText(SlotOf(TableA, 2), LIT("SLOT-TWO!"));
    AssignText(V[4], LIT("EEEEEEEEE"));
    const uint16_t a = V[0].Position, s1 = SlotOf(TableA, 1).Position, c = V[2].Position,
                   s2 = SlotOf(TableA, 2).Position, e = V[4].Position;
    const uint16_t used = UsedBytes, free = FreeBytes;
    // B costs 6 + 2 = 8 bytes and D costs 8 + 2 = 10. Blocks between them must move by 8, and
    // blocks above both by 18.
    ReleaseText(V[1]);
    ReleaseText(V[3]);
    const uint16_t hole = FirstHole;
    auto before = SegmentSnapshot();

    CompactStore();
    EXPECT_EQ(FirstHole, 0);
    EXPECT_EQ(UsedBytes, used - 8 - 10);
    EXPECT_EQ(FreeBytes, free + 8 + 10);
    // Below the first hole nothing moved.
    EXPECT_EQ(V[0].Position, a);
    // The comparison ends at hole - 2 because FirstHole points past the freed block's OwnerWord,
    // and that word may be overwritten.
    auto after = SegmentSnapshot();
    EXPECT_TRUE(std::equal(before.begin() + StoreStart(), before.begin() + (hole - 2),
                           after.begin() + StoreStart()));
    // Above it each block slid down by the freed bytes below it.
    EXPECT_EQ(SlotOf(TableA, 1).Position, s1 - 8);
    EXPECT_EQ(V[2].Position, c - 8);
    EXPECT_EQ(SlotOf(TableA, 2).Position, s2 - 18);
    EXPECT_EQ(V[4].Position, e - 18);
    // The table stayed where it was.
    EXPECT_EQ(TableA.Base, base);
    // Three slots occupy Base + 4 to Base + 15, which puts the table's own OwnerWord at Base + 16.
    EXPECT_EQ(WordAt(uint16_t(base + 4 * 4)), SegOffset(&TableA));
    EXPECT_EQ(SlotOf(TableA, 3).Length, 0);

    EXPECT_EQ(Str(V[0]), "AAAAA");
    EXPECT_EQ(Str(SlotOf(TableA, 1)), "SLOT-ONE");
    EXPECT_EQ(Str(V[2]), "CCCCCCC");
    EXPECT_EQ(Str(SlotOf(TableA, 2)), "SLOT-TWO!");
    EXPECT_EQ(Str(V[4]), "EEEEEEEEE");
    EXPECT_TRUE(StoreIsConsistent());

    auto compacted = SegmentSnapshot();
    CompactStore();  // nothing freed: nothing changes
    EXPECT_TRUE(SegmentSnapshot() == compacted);
}

TEST_F(StoreTest, AssignEmptyReleasesTheDestination) {
    struct Case {
        const char* what;
        std::function<const TextDescriptor&()> source;
    } cases[] = {
        {"EmptyText", []() -> const TextDescriptor& {
             // Static because the lambda returns a reference, which must outlive the call.
             static TextDescriptor e;
             e = EmptyText();
             return e;
         }},
        {"empty variable", []() -> const TextDescriptor& { return V[1]; }},
        {"empty temporary", []() -> const TextDescriptor& { return NewTempText(0); }},
        {"empty literal", []() -> const TextDescriptor& {
             static TextDescriptor e;
             e = LIT("");
             return e;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        AssignText(V[0], LIT("HELLO"));
        const uint16_t at = V[0].Position;
        // Whatever kind of empty source is given, the destination gets no new block; its old one
        // is marked 2 * 5 + 1 = 11 and becomes the first hole.
        AssignText(V[0], c.source());
        EXPECT_EQ(V[0].Length, 0);
        EXPECT_EQ(WordAt(uint16_t(at - 2)), 2 * 5 + 1);
        EXPECT_EQ(FirstHole, at);
        EXPECT_TRUE(StoreIsConsistent());
    }
}

TEST_F(StoreTest, AssignMovesATemporaryWithoutRoom) {
    AssignText(V[0], LIT("OLD"));
    const uint16_t old = V[0].Position;
    // Made before the store is filled, because afterwards there would be no room for the temporary
    // itself.
    TextDescriptor& t = UpperCase(LIT("moved"));
    const uint16_t at = t.Position;
    LeaveFree(Pad, 0);
    const uint16_t used = UsedBytes;

    // A copy of five characters would need 7 bytes and none are free. The move needs none: the
    // block stays in place, its OwnerWord is pointed at V0 and the temporary is left empty.
    AssignText(V[0], t);
    EXPECT_EQ(Str(V[0]), "MOVED");
    EXPECT_EQ(V[0].Position, at) << "a temporary is moved, not copied";
    EXPECT_EQ(OwnerWordOf(V[0]), SegOffset(&V[0]));
    EXPECT_EQ(t.Length, 0);
    EXPECT_EQ(WordAt(uint16_t(old - 2)), 2 * 3 + 1) << "the old value is freed";
    EXPECT_EQ(FirstHole, old);
    EXPECT_EQ(FreeBytes, 0);
    // The old value's 5 bytes become a hole, which UsedBytes still includes.
    EXPECT_EQ(UsedBytes, used);
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, AssignCopiesAVariableOrALiteral) {
    AssignText(V[1], LIT("SOURCE"));
    const uint16_t free = FreeBytes;
    AssignText(V[0], V[1]);
    EXPECT_EQ(Str(V[0]), "SOURCE");
    EXPECT_NE(V[0].Position, V[1].Position);
    EXPECT_EQ(OwnerWordOf(V[0]), SegOffset(&V[0]));
    // The source keeps its own block, so releasing or changing one text later cannot affect the
    // other.
    EXPECT_EQ(OwnerWordOf(V[1]), SegOffset(&V[1]));
    EXPECT_EQ(FreeBytes, free - 8) << "a copy costs length + 2";
    EXPECT_TRUE(StoreIsConsistent());
}

// V0 holds a 10-byte value; an 8-byte literal is assigned with `free`
// bytes obtainable. The old value keeps its block until the copy is made.
TEST_F(StoreTest, AssignCopyWithAShortStore) {
    // The old block's 12 bytes are not available to the new value. With 2 bytes free not one
    // character fits beside an OwnerWord, so the old value stays; with 3 the copy is cut to "A",
    // and with 9 to seven characters.
    struct Case {
        uint16_t free;
        const char* expected;
    } cases[] = {
        {0, "0123456789"}, {2, "0123456789"}, {3, "A"},
        {9, "ABCDEFG"},    {10, "ABCDEFGH"},  {100, "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free);
        Reset();
        AssignText(V[0], LIT("0123456789"));
        LeaveFree(Pad, c.free);
        const uint16_t old = V[0].Position;
        AssignText(V[0], LIT("ABCDEFGH"));
        EXPECT_EQ(Str(V[0]), c.expected);
        // An unchanged Position means that no copy was made, so the block must still belong to V0.
        // Otherwise the old block must carry the freed mark, 21.
        if (V[0].Position == old) {
            EXPECT_EQ(OwnerWordOf(V[0]), SegOffset(&V[0]));
        } else {
            EXPECT_EQ(WordAt(uint16_t(old - 2)), 2 * 10 + 1);
        }
        EXPECT_TRUE(StoreIsConsistent());
    }
}

TEST_F(StoreTest, AssigningAVariableToItselfKeepsItsValue) {
    AssignText(V[0], LIT("SAME"));
    // Filling the free space makes a copy taken from the wrong place show up as question marks
    // instead of passing on leftover text.
    memset(SegPointer(uint16_t(StoreStart() + UsedBytes)), '?', FreeBytes);  // stale bytes
    AssignText(V[0], V[0]);
    EXPECT_EQ(Str(V[0]), "SAME");
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, AssignReadsASourceThatCompactionMoved) {
    // This 50-byte block lies below V1, so closing the hole is certain to move the source by 50.
    Fill(V[2], 48);
    AssignText(V[1], LIT("SOURCE-TEXT"));
    LeaveFree(Pad, 5);
    ReleaseText(V[2]);
    const uint16_t before = V[1].Position;
    // The source's address must be taken after room has been reserved; one read earlier would
    // point 50 bytes too high.
    AssignText(V[0], V[1]);  // needs 13 bytes: compacts, moving V1 down
    EXPECT_EQ(V[1].Position, before - 50);
    EXPECT_EQ(Str(V[1]), "SOURCE-TEXT");
    EXPECT_EQ(Str(V[0]), "SOURCE-TEXT");
    EXPECT_TRUE(StoreIsConsistent());
}

// Results of the operations that make a temporary, with `free` bytes.
TEST_F(StoreTest, OperationsShortenOrEmptyInAShortStore) {
    using Op = std::function<TextDescriptor&()>;
    // Each result keeps as many leading characters as free - 2 allows. Joining fills from the left
    // argument first, so 5 bytes give "ABC" and 6 give "ABCD". Trimming reserves for the trimmed
    // length only: "  abc" needs 5 bytes, not 7.
    struct Case {
        const char* what;
        Op op;
        uint16_t free;
        const char* expected;
    } cases[] = {
        {"concat", [] () -> TextDescriptor& { return ConcatText(LIT("ABC"), LIT("DEF")); }, 2, ""},
        {"concat", [] () -> TextDescriptor& { return ConcatText(LIT("ABC"), LIT("DEF")); }, 3, "A"},
        {"concat", [] () -> TextDescriptor& { return ConcatText(LIT("ABC"), LIT("DEF")); }, 5, "ABC"},
        {"concat", [] () -> TextDescriptor& { return ConcatText(LIT("ABC"), LIT("DEF")); }, 6, "ABCD"},
        {"concat", [] () -> TextDescriptor& { return ConcatText(LIT("ABC"), LIT("DEF")); }, 8, "ABCDEF"},
        {"char", [] () -> TextDescriptor& { return CharText('x'); }, 2, ""},
        {"char", [] () -> TextDescriptor& { return CharText('x'); }, 3, "x"},
        {"upper", [] () -> TextDescriptor& { return UpperCase(LIT("abcdef")); }, 2, ""},
        {"upper", [] () -> TextDescriptor& { return UpperCase(LIT("abcdef")); }, 4, "AB"},
        {"upper", [] () -> TextDescriptor& { return UpperCase(LIT("abcdef")); }, 8, "ABCDEF"},
        {"trim left", [] () -> TextDescriptor& { return TrimLeft(LIT("  abc")); }, 2, ""},
        {"trim left", [] () -> TextDescriptor& { return TrimLeft(LIT("  abc")); }, 4, "ab"},
        {"trim left", [] () -> TextDescriptor& { return TrimLeft(LIT("  abc")); }, 5, "abc"},
        {"trim right", [] () -> TextDescriptor& { return TrimRight(LIT("abc  ")); }, 2, ""},
        {"trim right", [] () -> TextDescriptor& { return TrimRight(LIT("abc  ")); }, 4, "ab"},
        {"trim right", [] () -> TextDescriptor& { return TrimRight(LIT("abc  ")); }, 5, "abc"},
        {"number", [] () -> TextDescriptor& { return NumberText(-123); }, 2, ""},
        {"number", [] () -> TextDescriptor& { return NumberText(-123); }, 6, "-123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", free " << c.free);
        Reset();
        LeaveFree(Pad, c.free);
        // Even an emptied result is a proper temporary, so callers can pass it on and release it
        // without a special case.
        TextDescriptor& result = c.op();
        EXPECT_TRUE(IsTemp(result));
        EXPECT_EQ(Str(result), c.expected);
        EXPECT_TRUE(StoreIsConsistent());
    }
}

TEST_F(StoreTest, ConcatJoinsAndReleasesTemporaryArguments) {
    AssignText(V[0], LIT("VAR"));
    EXPECT_EQ(Str(ConcatText(V[0], LIT("-LIT"))), "VAR-LIT");
    EXPECT_EQ(Str(ConcatText(LIT(""), V[0])), "VAR");
    EXPECT_EQ(Str(ConcatText(V[0], EmptyText())), "VAR");
    EXPECT_EQ(ConcatText(EmptyText(), LIT("")).Length, 0);

    TextDescriptor& left = UpperCase(LIT("left"));
    TextDescriptor& right = CharText('!');
    // The arguments' descriptors are emptied by the join, so their blocks have to be remembered to
    // check the freed marks.
    const uint16_t l = left.Position, r = right.Position;
    TextDescriptor& joined = ConcatText(left, right);
    EXPECT_EQ(Str(joined), "LEFT!");
    EXPECT_EQ(left.Length, 0);
    EXPECT_EQ(right.Length, 0);
    EXPECT_EQ(WordAt(uint16_t(l - 2)), 2 * 4 + 1);
    EXPECT_EQ(WordAt(uint16_t(r - 2)), 2 * 1 + 1);
    // V0 was an argument in the joins above; only temporaries are released, so it keeps its text
    // and its block.
    EXPECT_EQ(Str(V[0]), "VAR");
    EXPECT_EQ(OwnerWordOf(V[0]), SegOffset(&V[0]));
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, UpperCaseChangesOnlyLowerCaseLetters) {
    // All 256 byte values are tried, including NUL and those above 7Fh, which would go wrong if
    // the text ended at a NUL or bytes were compared as signed.
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string expected = all;
    for (char& ch : expected)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 0x20);
    EXPECT_EQ(Str(UpperCase(Lit(all))), expected);
    EXPECT_EQ(Str(UpperCase(Lit("c:\\mission\\m01.qmf"))), "C:\\MISSION\\M01.QMF");
    EXPECT_EQ(UpperCase(EmptyText()).Length, 0);
}

TEST_F(StoreTest, TrimsRemoveOnlyNulAndSpace) {
    // Texts holding NULs are built with an explicit length, as a plain literal would stop at the
    // first one. In the seven-byte case three bytes go from the left, leaving "AB", a space and a
    // NUL, and two go from the right.
    struct Case {
        std::string text, left, right;
    } cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {std::string(" \0 AB \0", 7), std::string("AB \0", 4), std::string(" \0 AB", 5)},
        {"\tAB\t", "\tAB\t", "\tAB\t"},
        {std::string("AB\0\0", 4), std::string("AB\0\0", 4), "AB"},
        {"  C  ", "C  ", "  C"},
        {"\xFF", "\xFF", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Str(TrimLeft(Lit(c.text))), c.left);
        EXPECT_EQ(Str(TrimRight(Lit(c.text))), c.right);
    }
    // UpperCase is used only to obtain a temporary; its three characters give the freed mark 2 * 3
    // + 1 = 7.
    TextDescriptor& temp = UpperCase(LIT("  x"));
    const uint16_t at = temp.Position;
    EXPECT_EQ(Str(TrimLeft(temp)), "X");
    EXPECT_EQ(WordAt(uint16_t(at - 2)), 2 * 3 + 1) << "a temporary argument is released";
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, FindTextGivesTheFirstPosition) {
    // Positions count from 1 and 0 means not found. An empty pattern is found at 1 unless the text
    // is empty too. After a partial match the search must resume at the next character: "AAAB"
    // holds "AAB" at 2.
    struct Case {
        std::string text, pattern;
        int16_t expected;
    } cases[] = {
        {"ABC", "", 1},       {"", "", 0},          {"", "A", 0},
        {"ABCABD", "ABD", 4}, {"AAB", "AB", 2},     {"ABC", "ABCD", 0},
        {"ABC", "ABC", 1},    {"ABC", "C", 3},      {"ABC", "BC", 2},
        {"ABAB", "BA", 2},    {"ABCABC", "CA", 3},  {"XYZ", "Q", 0},
        {"AAAB", "AAB", 2},   {"ABCABC", "ABC", 1}, {std::string("A\0B", 3), std::string("\0B", 2), 2},
        {"X:\\MISSION\\BA.QMF", "A.QMF", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.pattern));
        EXPECT_EQ(FindText(Lit(c.text), Lit(c.pattern)), c.expected);
    }
    // The search is case-sensitive: the text is "MISSION" by then, so "ss" is not in it while "SS"
    // starts at 3.
    EXPECT_EQ(FindText(UpperCase(LIT("mission")), LIT("ss")), 0);
    EXPECT_EQ(FindText(UpperCase(LIT("mission")), LIT("SS")), 3);
}

TEST_F(StoreTest, FindTextAndFirstCodeReleaseTemporaries) {
    TextDescriptor& text = UpperCase(LIT("abc"));
    TextDescriptor& pattern = UpperCase(LIT("c"));
    EXPECT_EQ(FindText(text, pattern), 3);
    EXPECT_EQ(text.Length, 0);
    EXPECT_EQ(pattern.Length, 0);
    TextDescriptor& code = CharText('Z');
    EXPECT_EQ(FirstCode(code), 'Z');
    EXPECT_EQ(code.Length, 0);
    // If any of the three temporaries had stayed live, compaction would leave its block in
    // UsedBytes.
    CompactStore();
    EXPECT_EQ(UsedBytes, 0);
}

TEST_F(StoreTest, FirstCodeIsTheFirstByteUnsigned) {
    // An empty text gives -1, which keeps it apart from a text whose first byte is NUL and gives
    // 0. E9h must come out as 233, not as a negative number.
    struct Case {
        std::string text;
        int16_t code;
    } cases[] = {{"", -1}, {"\xE9", 233}, {"AB", 65}, {std::string("\0", 1), 0}, {"\xFF", 255}};
    for (const Case& c : cases) EXPECT_EQ(FirstCode(Lit(c.text)), c.code) << testing::PrintToString(c.text);
}

TEST_F(StoreTest, NumbersPrintWithSignPlaceAndTrailingSpace) {
    struct Case {
        // The extremes matter because -32768 has no positive counterpart in 16 bits, so negating
        // it as int16_t would not work.
        int16_t n;
        const char* printed;
    } cases[] = {{0, " 0 "},          {12, " 12 "}, {-3, "-3 "}, {-32768, "-32768 "},
                 {32767, " 32767 "}, {-1, "-1 "},  {100, " 100 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Reset();
        Console console;
        RecordConsole(console);
        std::string printed = c.printed;
        TextDescriptor& number = NumberText(c.n);
        // NumberText supplies the leading space or minus sign; the trailing space is added only by
        // PrintNumber, so it is cut from the expected text here.
        EXPECT_EQ(Str(number), printed.substr(0, printed.size() - 1));
        // Freed by hand so that the final check on UsedBytes depends only on what PrintNumber
        // leaves behind.
        ReleaseText(number);
        PrintNumber(c.n);
        EXPECT_EQ(console.Output(), printed);
        CompactStore();
        EXPECT_EQ(UsedBytes, 0) << "the number's temporary is released";
    }
}

TEST_F(StoreTest, PrintingTheEmptyTextStillWrites) {
    Console console;
    RecordConsole(console);
    PrintText(EmptyText());
    // One write of no bytes is expected, which the joined output alone could not tell from no
    // write at all.
    EXPECT_EQ(console.writes, std::vector<std::string>{""});
    console.writes.clear();
    PrintLine(EmptyText());
    EXPECT_EQ(console.Output(), "\r\n");
    // The text and the line end go out as two separate writes, and the first is made even when it
    // is empty.
    EXPECT_EQ(console.writes, (std::vector<std::string>{"", "\r\n"}));
}

TEST_F(StoreTest, PrintLineWritesTheTextAndReleasesATemporary) {
    Console console;
    RecordConsole(console);
    PrintLine(UpperCase(LIT("ok")));
    EXPECT_EQ(console.Output(), "OK\r\n");
    CompactStore();
    EXPECT_EQ(UsedBytes, 0);
}

TEST_F(StoreTest, ReserveTableTakesTheTopOfTheFreeSpace) {
    AssignText(V[0], LIT("TEXT"));
    const uint16_t used = UsedBytes;
    // The table is carved from this space, so the zero checks below pass only if ReserveTable
    // clears the slots itself.
    memset(SegPointer(uint16_t(StoreStart() + used)), 0xAA, FreeBytes);  // stale bytes

    ASSERT_TRUE(ReserveTable(TableA, 3));
    const uint16_t top = uint16_t(StoreStart() + StoreSize);
    EXPECT_EQ(TableA.Count, 3);
    // Three slots and an OwnerWord take 3 * 4 + 2 = 14 bytes. Base lies four bytes below the first
    // slot so that slot i is at Base + 4 * i, counting from 1.
    EXPECT_EQ(TableA.Base, top - 14 - 4);
    EXPECT_EQ(WordAt(uint16_t(top - 2)), SegOffset(&TableA));
    for (uint16_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(SegOffset(&SlotOf(TableA, i)), TableA.Base + 4 * i);
        EXPECT_EQ(SlotOf(TableA, i).Length, 0) << "slot " << i;
        EXPECT_EQ(SlotOf(TableA, i).Position, 0) << "slot " << i;
    }
    EXPECT_EQ(FreeBytes, 2048 - used - 14);
    // A table takes its bytes from the top end of the free space, so UsedBytes, which measures the
    // text blocks, does not grow.
    EXPECT_EQ(UsedBytes, used);

    ASSERT_TRUE(ReserveTable(TableB, 2));
    EXPECT_EQ(TableB.Base, top - 14 - 10 - 4);
    EXPECT_EQ(WordAt(uint16_t(top - 14 - 2)), SegOffset(&TableB));
    EXPECT_EQ(FreeBytes, 2048 - used - 24);

    AssignText(SlotOf(TableA, 3), LIT("NAME"));
    // Assigning from one slot to another copies the text, just as between variables, and the new
    // block belongs to the slot in TableB.
    AssignText(SlotOf(TableB, 1), SlotOf(TableA, 3));
    EXPECT_EQ(Str(SlotOf(TableB, 1)), "NAME");
    EXPECT_TRUE(StoreIsConsistent());
}

TEST_F(StoreTest, ReserveTableRefusesWhatDoesNotFit) {
    // A table needs 4 * count + 2 bytes. A count of 16384 makes 65536, which wraps to 0 in 16 bits
    // and would seem to fit. 511 slots take 2046 bytes and fit, while 512 take 2050. A table
    // without slots still costs its OwnerWord.
    struct Case {
        uint16_t free, hole, count;
        bool made;
    } cases[] = {
        {2048, 0, 16384, false},  // 4n > 65535
        {2048, 0, 16383, false},  // far more than the store
        {2048, 0, 511, true},     // 2046 bytes
        {2048, 0, 512, false},
        {14, 0, 3, true},
        {13, 0, 3, false},
        {10, 4, 3, true},         // after compaction
        {10, 3, 3, false},
        {2, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "free " << c.free << " + hole " << c.hole << ", count "
                                        << c.count);
        Reset();
        if (c.hole) Fill(V[1], uint16_t(c.hole - 2));
        if (c.free < 2048) LeaveFree(Pad, c.free);
        if (c.hole) ReleaseText(V[1]);
        const uint16_t obtainable = uint16_t(FreeBytes + c.hole);
        EXPECT_EQ(ReserveTable(TableA, c.count), c.made);
        if (c.made) {
            EXPECT_EQ(TableA.Count, c.count);
            EXPECT_EQ(FreeBytes, obtainable - (4 * c.count + 2));
        } else {
            // A refused request may have compacted the store on the way, but it must not lose any
            // bytes.
            EXPECT_EQ(FreeBytes + (FirstHole ? c.hole : 0), obtainable);
        }
        EXPECT_TRUE(StoreIsConsistent());
    }
}

// Many assignments, joins, copies and releases over variables and table
// slots, with garbage enough to compact often: the store keeps its layout
// and every text its value.
TEST_F(StoreTest, ValuesSurviveManyCompactions) {
    ASSERT_TRUE(ReserveTable(TableA, 4));
    std::vector<TextDescriptor*> texts;
    for (auto& v : V) texts.push_back(&v);
    for (uint16_t i = 1; i <= 4; ++i) texts.push_back(&SlotOf(TableA, i));
    // Plain strings mirror what each text should hold, independently of the store.
    std::vector<std::string> shadow(texts.size());

    // A fixed seed, with remainders of the raw output instead of a library distribution, gives the
    // same steps on every run, so a failing step number can be reproduced.
    std::mt19937 rng(20240613);
    auto pick = [&] { return size_t(rng() % texts.size()); };
    auto randomText = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char('a' + rng() % 26);
        return s;
    };
    int compactions = 0;
    for (int step = 0; step < 4000; ++step) {
        size_t d = pick(), s = pick();
        uint16_t holeBefore = FirstHole;
        switch (rng() % 5) {
            case 0: {
                std::string t = randomText(rng() % 60);
                AssignText(*texts[d], Lit(t));
                shadow[d] = t;
                break;
            }
            case 1:
                // The limit keeps every text to 100 characters. Twelve texts then take at most
                // 1224 bytes and the table 18, which leaves room in 2048 for a temporary, so
                // nothing is ever shortened and the mirror can be compared exactly.
                if (shadow[d].size() + shadow[s].size() <= 100) {
                    // The destination is also an argument, and d may equal s, so its old block has
                    // to survive until the joined text is complete.
                    AssignText(*texts[d], ConcatText(*texts[d], *texts[s]));
                    shadow[d] += shadow[s];
                }
                break;
            case 2:
                if (d != s) {
                    AssignText(*texts[d], *texts[s]);
                    shadow[d] = shadow[s];
                }
                break;
            case 3:
                ReleaseText(*texts[d]);
                shadow[d].clear();
                break;
            case 4: {
                AssignText(*texts[d], UpperCase(*texts[s]));
                std::string u = shadow[s];
                for (char& ch : u)
                    if (ch >= 'a' && ch <= 'z') ch = char(ch - 0x20);
                shadow[d] = u;
                break;
            }
        }
        // Counts a step only if it began with a hole and ended with none. A compaction followed by
        // a release in the same step is missed, so the total is a lower bound.
        compactions += holeBefore != 0 && FirstHole == 0;
        ASSERT_TRUE(StoreIsConsistent()) << "step " << step;
        // Every text is compared after each step, not just the changed one, since compaction can
        // move the others.
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(Str(*texts[i]), shadow[i]) << "text " << i << " at step " << step;
    }
    // Guards the test itself: with too few compactions the comparisons above would prove little
    // about moving blocks.
    EXPECT_GT(compactions, 20);
}

}  // namespace
