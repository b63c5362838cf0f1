// AutoUString: transfer on copy and assignment, MakeUString, indexing, appending (growth and
// appending a view of the string to itself) and erasing, with their errors.
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/tests/TextTestSupport.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// Builds strings from literals and std::string texts and checks content, capacity and block
// address after each operation. Addresses tell a transfer from a copy: texts of up to 64 units are
// inline and change address when moved, while longer ones hand their heap block over. Make gives
// exact storage, and Grown gives storage with spare room, which the append tests need to choose
// between writing in place and growing.
AutoUString<UTF8> Make(const std::string& text) {
    return MakeUString(EncodingCast<UStringRef<UTF8>>(text));
}

// A string of `length` units grown by appends, so that its capacity can exceed its length.
AutoUString<UTF8> Grown(std::size_t length, std::size_t capacity) {
    // Appending the half to itself gives exactly `capacity` units: 128 + 128 = 256, or 32 + 32 =
    // 64, which stays inline. Erasing from `length` on shortens the text but keeps the storage.
    // `capacity` must be even and at least 64.
    AutoUString<UTF8> s = Make(std::string(capacity / 2, 'x'));
    s += s.Ref();
    s.erase(length);
    return s;
}

const std::size_t npos = AutoUString<UTF8>::npos;

} // namespace

// Copying empties its source, so a const string cannot be copied from, while a non-const lvalue
// can.
static_assert(!std::is_copy_constructible_v<AutoUString<UTF8>>);
static_assert(std::is_constructible_v<AutoUString<UTF8>, AutoUString<UTF8>&>);
static_assert(std::is_nothrow_move_constructible_v<AutoUString<UTF8>>);

TEST(AutoUString, CopyAndAssignmentTransferTheTextAndEmptyTheSource) {
    // A partly filled inline array, a full one, and a heap block.
    for (std::size_t length : {10u, 64u, 100u}) {
        const std::string text(length, 'q');
        AutoUString<UTF8> source = Make(text);
        const auto* block = source.begin();

        AutoUString<UTF8> constructed(source);
        EXPECT_EQ(Text(constructed), text);
        EXPECT_TRUE(source.IsEmpty());
        EXPECT_EQ(source.CapacityInUnits(), 64u);
        EXPECT_EQ(constructed.begin() == block, length > 64) << "a heap block is taken, not copied";

        AutoUString<UTF8> assigned = Make("old text");
        assigned = constructed;
        EXPECT_EQ(Text(assigned), text);
        EXPECT_TRUE(constructed.IsEmpty());

        AutoUString<UTF8> moved(std::move(assigned));
        EXPECT_EQ(Text(moved), text);
        EXPECT_TRUE(assigned.IsEmpty());

        // Seize returns early when source and target are one body; otherwise releasing the old
        // text would destroy the one being taken.
        Testing::AssignToItself(moved);
        EXPECT_EQ(Text(moved), text) << "self-assignment keeps the text";
    }
}

TEST(AutoUString, MakeUStringCopiesTheViewInExactStorage) {
    // 65 is the first length that needs the heap, and its block is not rounded up. An empty text
    // still reports the 64 inline units.
    EXPECT_EQ(Make(std::string(65, 'a')).CapacityInUnits(), 65u);
    EXPECT_EQ(Make(std::string(1000, 'a')).CapacityInUnits(), 1000u);
    EXPECT_EQ(Make("").CapacityInUnits(), 64u);

    const UTF8::Unit bytes[] = {'a', 'b', 'c'};
    // The end lies before the start; such a view counts as empty instead of giving a huge length.
    AutoUString<UTF8> inverted = MakeUString(UStringRef<UTF8>(bytes + 3, bytes));
    EXPECT_TRUE(inverted.IsEmpty());

    // This encoding's tag is a run-time value, so it has to travel from the view into the string
    // and back out through Ref.
    const IANANamedTextEncoding latin2("ISO-8859-2");
    const IANANamedTextEncoding::Unit name[] = {0xB1, 0xB3};
    AutoUString<IANANamedTextEncoding> tagged =
        MakeUString(UStringRef<IANANamedTextEncoding>(latin2, name, name + 2));
    EXPECT_EQ(tagged.Encoding(), latin2);
    EXPECT_EQ(tagged.Ref().Encoding(), latin2);
}

TEST(AutoUString, IndexingChecksTheLength) {
    const AutoUString<UTF8> s = Make("abcdef");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[5], 'f');
    // The index equal to the length is refused, although the inline array has a unit there.
    ExpectOutOfRange([&] { (void)s[6]; }, "operator[] range error");
    ExpectOutOfRange([&] { (void)AutoUString<UTF8>()[0]; }, "operator[] range error");
}

TEST(AutoUString, AppendGrowsToAtLeastTwiceTheOldLength) {
    struct Case {
        std::size_t old, added;
        std::uint32_t capacity;
    };
    // The new capacity is the larger of the total and twice the old length: 60 + 10 gives max(70,
    // 120) = 120, and 10 + 100 gives max(110, 20) = 110. 10 + 54 = 64 still fits inline, while 64
    // + 1 moves to 128.
    for (const Case& c : {Case{60, 10, 120}, Case{10, 100, 110}, Case{10, 54, 64}, Case{0, 65, 65},
                          Case{64, 1, 128}}) {
        AutoUString<UTF8> s = Make(std::string(c.old, 'a'));
        // The temporary std::string lives until the end of this statement, so the view of it holds
        // during the append.
        s += EncodingCast<UStringRef<UTF8>>(std::string(c.added, 'b'));
        EXPECT_EQ(s.CapacityInUnits(), c.capacity) << c.old << " + " << c.added;
        EXPECT_EQ(Text(s), std::string(c.old, 'a') + std::string(c.added, 'b'));
    }
}

TEST(AutoUString, AppendingAViewOfItselfDoublesTheText) {
    struct Case {
        std::size_t length, capacity;
        bool grows;
    };
    // Inline with room; inline overflowing to the heap; heap with room; heap overflowing (its
    // block is enlarged, and may move).
    for (const Case& c :
         {Case{20, 64, false}, Case{40, 64, true}, Case{100, 256, false}, Case{100, 100, true}}) {
        AutoUString<UTF8> s = Grown(c.length, c.capacity);
        // An independent copy, because the append changes the storage that s.Ref() points at.
        const std::string text = Text(s);
        ASSERT_EQ(s.CapacityInUnits(), c.capacity);
        const auto* before = s.begin();
        s += s.Ref();
        EXPECT_EQ(Text(s), text + text);
        EXPECT_EQ(s.CapacityInUnits() > c.capacity, c.grows);
        if (!c.grows) {
            EXPECT_EQ(s.begin(), before);
        }
    }
    // A view of the middle of the text while its block grows; blocks of other sizes beside it
    // make some of the growths move it.
    for (int round = 0; round < 12; ++round) {
        AutoUString<UTF8> s = Grown(100, 100);
        const std::string text = Text(s);
        const AutoUString<UTF8> beside = Make(std::string(std::size_t(1) << round, 'p'));
        // 80 more units make 180, beyond the 100 available, so the block grows. The view points
        // into the old block and must be read correctly even if that block moves.
        s += UStringRef<UTF8>(s.Ref().Encoding(), s.begin() + 10, s.begin() + 90);
        EXPECT_EQ(Text(s), text + text.substr(10, 80)) << round;
    }
    AutoUString<UTF8> s = Make("abcdef");
    s.append(s, 2, 2);
    EXPECT_EQ(Text(s), "abcdefcd");
}

TEST(AutoUString, AppendTakesAClippedPartOfTheView) {
    struct Case {
        std::size_t pos, count;
        const char* result;
    };
    // The position is clipped as well as the count: 4 with 10 takes "ef", and 6 or 7, at or past
    // the end of the view, appends nothing instead of throwing.
    for (const Case& c : {Case{0, npos, "abcdef"}, Case{2, 2, "cd"}, Case{4, 10, "ef"},
                          Case{5, npos, "f"}, Case{6, npos, ""}, Case{7, 1, ""}, Case{0, 0, ""}}) {
        AutoUString<UTF8> s;
        s.append(U8("abcdef"), c.pos, c.count);
        EXPECT_EQ(Text(s), c.result) << c.pos << " " << c.count;
    }
}

TEST(AutoUString, AppendingAnEmptyOrInvertedViewChangesNothing) {
    AutoUString<UTF8> s = Make("abc");
    const UTF8::Unit bytes[] = {'x', 'y'};
    s += UStringRef<UTF8>(bytes + 2, bytes);
    s += UStringRef<UTF8>();
    EXPECT_EQ(Text(s), "abc");
}

TEST(AutoUString, EraseByPositionAndCount) {
    struct Case {
        std::size_t pos, count;
        const char* result;
    };
    // A count past the end is clipped, and position 6, the length itself, is allowed and erases
    // nothing. Position 7 throws, as tested below.
    for (const Case& c :
         {Case{3, npos, "abc"}, Case{0, 1, "bcdef"}, Case{2, 2, "abef"}, Case{5, 100, "abcde"},
          Case{0, npos, ""}, Case{6, 1, "abcdef"}, Case{1, 0, "abcdef"}}) {
        AutoUString<UTF8> s = Make("abcdef");
        s.erase(c.pos, c.count);
        EXPECT_EQ(Text(s), c.result) << c.pos << " " << c.count;
    }
}

TEST(AutoUString, EraseInsideAHeapText) {
    AutoUString<UTF8> s = Make(std::string(50, 'a') + std::string(50, 'b') + std::string(50, 'c'));
    // The last 50 units close the gap inside the same storage; erasing does not shrink the
    // capacity of 150.
    s.erase(50, 50);
    EXPECT_EQ(Text(s), std::string(50, 'a') + std::string(50, 'c'));
    EXPECT_EQ(s.CapacityInUnits(), 150u);
}

TEST(AutoUString, EraseErrorsLeaveTheStringUnchanged) {
    AutoUString<UTF8> s = Make("abcdef");
    // Same content in other storage: pointers are judged by address, not by what they point at.
    const AutoUString<UTF8> other = Make("abcdef");
    const auto* b = s.begin();
    const auto* e = s.end();
    ExpectOutOfRange([&] { s.erase(7, 1); }, "erase first range error");
    ExpectOutOfRange([&] { s.erase(other.begin(), e); }, "erase start pointer error");
    ExpectOutOfRange([&] { s.erase(Shifted(e, 1), e); }, "erase start pointer error");
    ExpectOutOfRange([&] { s.erase(b, Shifted(e, 1)); }, "erase end pointer error");
    ExpectOutOfRange([&] { s.erase(b, Shifted(b, -1)); }, "erase end pointer error");
    // Both pointers lie within the text here, so only their order is wrong. An end before the
    // start of the text gets the end pointer error instead.
    ExpectOutOfRange([&] { s.erase(b + 3, b + 2); }, "erase pointer overlap error");
    EXPECT_EQ(Text(s), "abcdef");

    AutoUString<UTF8> empty;
    empty.erase(7, 1);
    // These pointers belong to another string, yet nothing is thrown: emptiness is decided before
    // the arguments are checked.
    empty.erase(b, e);
    EXPECT_TRUE(empty.IsEmpty()) << "erasing from an empty string does nothing";
}

TEST(AutoUString, EraseByPointers) {
    AutoUString<UTF8> s = Make("abcdef");
    s.erase(s.begin() + 1, s.begin() + 1);
    EXPECT_EQ(Text(s), "abcdef");
    s.erase(s.begin() + 1, s.begin() + 3);
    EXPECT_EQ(Text(s), "adef");
    // The end is a valid start when the range is empty.
    s.erase(s.end(), s.end());
    EXPECT_EQ(Text(s), "adef");
    s.erase(s.begin() + 2, s.end());
    EXPECT_EQ(Text(s), "ad");
}

TEST(AutoUString, ReleaseHandsTheBodyOver) {
    AutoUString<UTF8> s = Make(std::string(100, 'r'));
    const auto* block = s.begin();
    // The heap block changes hands without a copy and the string is left empty. The body then owns
    // the block until a string takes it back.
    UStringBody<UTF8> body = s.Release();
    EXPECT_EQ(body.begin(), block);
    EXPECT_TRUE(s.IsEmpty());
    AutoUString<UTF8> back(std::move(body));
    EXPECT_EQ(Text(back), std::string(100, 'r'));
}
