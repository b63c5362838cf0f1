// UStringBody: where the text lives (inline up to 64 units, heap above), capacity rules, SetEnd's
// range test, and taking over, duplicating and tagging texts.
#include "foundation/text/strings/UStringBody.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/tests/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

// Exercises the storage beneath the strings directly, where a length and a capacity hint decide
// between inline and heap space. The typed tests repeat the boundary for units of one, two and
// four bytes, because the limit counts units and not bytes. Elsewhere begin() serves as the
// identity of a block: the same address means it was kept or handed over, another one that the
// units were copied.
template <class E>
class UStringBodyOfEncoding : public ::testing::Test {};
using WideAndNarrow = ::testing::Types<UTF8, UTF16, UTF32>;
TYPED_TEST_SUITE(UStringBodyOfEncoding, WideAndNarrow);

// 64 code units is 64 bytes of UTF-8, 128 of UTF-16 and 256 of UTF-32: all stay inside the body.
TYPED_TEST(UStringBodyOfEncoding, SixtyFourUnitsStayInlineSixtyFiveGoToTheHeap) {
    using Body = UStringBody<TypeParam>;
    // The object itself must have room for 64 units, which is 256 bytes for UTF-32; otherwise they
    // could not lie inside it.
    static_assert(sizeof(Body) >= 64 * sizeof(typename TypeParam::Unit));

    Body inlineBody(TypeParam{}, 64, 0);
    EXPECT_TRUE(inlineBody.IsInline());
    EXPECT_EQ(inlineBody.CapacityInUnits(), 64u);
    EXPECT_EQ(inlineBody.SizeInUnits(), 64u);
    // Byte addresses show that the first and the last unit both lie within the object,
    // independently of what IsInline reports.
    const auto* self = reinterpret_cast<const unsigned char*>(&inlineBody);
    const auto* units = reinterpret_cast<const unsigned char*>(inlineBody.begin());
    EXPECT_TRUE(units >= self &&
                units + 64 * sizeof(typename TypeParam::Unit) <= self + sizeof(Body));

    Body heapBody(TypeParam{}, 65, 0);
    EXPECT_FALSE(heapBody.IsInline());
    EXPECT_EQ(heapBody.CapacityInUnits(), 65u);
}

TYPED_TEST(UStringBodyOfEncoding, MakeUStringSwitchesAtSixtyFourUnits) {
    const auto sixtyFour = Units<TypeParam>(64);
    const auto sixtyFive = Units<TypeParam>(65);
    AutoUString<TypeParam> small = MakeUString(View<TypeParam>(sixtyFour));
    AutoUString<TypeParam> large = MakeUString(View<TypeParam>(sixtyFive));
    EXPECT_EQ(small.CapacityInUnits(), 64u);
    EXPECT_EQ(large.CapacityInUnits(), 65u);
    EXPECT_EQ(Contents(small.Ref()), sixtyFour);
    EXPECT_EQ(Contents(large.Ref()), sixtyFive);
}

TEST(UStringBody, CapacityIsTheLargestOfSixtyFourTheHintAndTheLength) {
    struct Case {
        std::size_t length, hint;
        std::uint32_t capacity;
        bool isInline;
    };
    // The hint can only raise the capacity: length 10 with hint 100 gives 100, while length 100
    // with hint 10 stays at 100. An empty text with hint 65 already goes to the heap.
    for (const Case& c :
         {Case{0, 0, 64, true}, Case{10, 63, 64, true}, Case{64, 64, 64, true},
          Case{0, 65, 65, false}, Case{10, 100, 100, false}, Case{100, 10, 100, false}}) {
        UStringBody<UTF8> body(UTF8{}, c.length, c.hint);
        EXPECT_EQ(body.CapacityInUnits(), c.capacity) << c.length << " " << c.hint;
        EXPECT_EQ(body.IsInline(), c.isInline) << c.length << " " << c.hint;
        EXPECT_EQ(body.SizeInUnits(), c.length);
    }
}

TEST(UStringBody, ALengthBeyondThirtyTwoBitsIsRefusedAndTheTextKept) {
    UStringBody<UTF8> body(UTF8{}, 100, 0);
    const auto* before = body.begin();
    // The maximum is widened before 1 is added; in 32 bits the sum would wrap to 0 and ask for an
    // empty text.
    const std::size_t tooLong = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    EXPECT_THROW(body.Allocate(tooLong, 0), std::bad_array_new_length);
    // The refusal has to come before the old block is given up, so address and length are
    // unchanged.
    EXPECT_EQ(body.begin(), before);
    EXPECT_EQ(body.SizeInUnits(), 100u);
}

TEST(UStringBody, SetEndStaysWithinTheStorage) {
    UStringBody<UTF16> body(UTF16{}, 10, 0);
    // The limit is the capacity of 64, not the current length of 10, and an end just past the last
    // unit is still allowed.
    body.SetEnd(body.begin() + 64);
    EXPECT_EQ(body.SizeInUnits(), 64u);
    body.SetEnd(body.begin());
    EXPECT_EQ(body.SizeInUnits(), 0u);
    body.SetEnd(body.begin() + 5);
    ExpectOutOfRange([&] { body.SetEnd(Shifted(body.begin(), 65)); }, "SetEnd out of range");
    ExpectOutOfRange([&] { body.SetEnd(Shifted(body.begin(), -1)); }, "SetEnd out of range");
    // Both refused calls, one unit past the storage and one before it, must leave the end where
    // the last valid call put it.
    EXPECT_EQ(body.SizeInUnits(), 5u);
}

TEST(UStringBody, SeizeCopiesAnInlineTextAndTakesAHeapBlockOver) {
    const auto shortText = Units<UTF8>(10);
    const auto longText = Units<UTF8>(100);
    for (const auto* units : {&shortText, &longText}) {
        AutoUString<UTF8> source = MakeUString(View<UTF8>(*units));
        UStringBody<UTF8> sourceBody = source.Release();
        const auto* block = sourceBody.begin();
        UStringBody<UTF8> body;
        body.Seize(sourceBody);
        EXPECT_EQ(Contents(body.Ref()), *units);
        // Ten inline units live inside the source object and must be copied to a new address; the
        // block of 100 units changes owner and keeps its address.
        EXPECT_EQ(body.begin() == block, units->size() > 64);
        // The source falls back to an empty inline text, so it no longer refers to a block that
        // the other body now holds.
        EXPECT_EQ(sourceBody.SizeInUnits(), 0u);
        EXPECT_EQ(sourceBody.CapacityInUnits(), 64u);
        // Taking over from itself must not end with the emptying step above, which would lose the
        // text.
        body.Seize(body);
        EXPECT_EQ(Contents(body.Ref()), *units);
    }
}

TEST(UStringBody, DuplicateIsAnIndependentCopyOfTheSameCapacity) {
    const auto text = Units<UTF32>(100);
    UStringBody<UTF32> original(UTF32{}, text.size(), 300);
    UStringBody<UTF32>::CopyUnits(original.Get(), text.data(), text.size());
    // The target starts with its own heap block of another length and capacity, so Duplicate has
    // to replace storage, not just fill a fresh body.
    UStringBody<UTF32> copy(UTF32{}, 200, 500);
    copy.Duplicate(original);
    EXPECT_NE(copy.begin(), original.begin());
    // The capacity follows the source's 300; it is neither trimmed to the 100 units in use nor
    // left at the target's 500.
    EXPECT_EQ(copy.CapacityInUnits(), 300u);
    EXPECT_EQ(Contents(copy.Ref()), text);
    copy.Get()[0] = 'Z';
    EXPECT_EQ(original.begin()[0], text[0]);
}

TEST(UStringBody, TheNamedEncodingTravelsWithTheText) {
    const IANANamedTextEncoding latin2("ISO-8859-2");
    UStringBody<IANANamedTextEncoding> body(latin2, 3, 0);
    EXPECT_EQ(body.Ref().Encoding(), latin2);
    // Three units fit inline, so moving cannot rest on handing over a block: tag and length have
    // to be carried across as well.
    UStringBody<IANANamedTextEncoding> moved(std::move(body));
    EXPECT_EQ(moved.Encoding(), latin2);
    EXPECT_EQ(moved.Ref().Encoding(), latin2);
    EXPECT_EQ(moved.SizeInUnits(), 3u);
}
