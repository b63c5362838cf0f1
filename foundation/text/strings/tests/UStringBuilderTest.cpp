// UStringBuilder collects a text stream with the capacity its hint asks for; UTF8StringBuilder
// builds UTF-8 text by appends.
#include "foundation/text/strings/UStringBuilder.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/UTF8StringBuilder.h"
#include "foundation/text/strings/tests/TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds pieces to a UStringBuilder in the order Start, Receive, Finish, and checks the collected
// units, the encoding tag and the capacity of the string handed out. Ref shows the text held in
// the meantime. UTF8StringBuilder needs no Start and takes its text through construction,
// assignment and appends.
template <class E>
ConstArrayOf<typename E::Unit> Array(const std::vector<typename E::Unit>& units) {
    return ConstArrayOf<typename E::Unit>(units.data(), units.data() + units.size());
}

} // namespace

TEST(UStringBuilder, StartReservesTheLargerOfSixtyFourAndTheHint) {
    struct Case {
        std::uint32_t hint, capacity;
    };
    for (const Case& c : {Case{UStringBuilder<UTF8>::defaultCapacityHint, 256}, Case{0, 64},
                          Case{64, 64}, Case{1000, 1000}}) {
        UStringBuilder<UTF8> builder(c.hint);
        builder.Start(UTF8{});
        // Nothing is received between Start and Finish, so the capacity comes from the hint alone;
        // a hint of 0 is raised to 64.
        EXPECT_EQ(builder.Finish().CapacityInUnits(), c.capacity) << c.hint;
    }
}

TEST(UStringBuilder, ASixtyFiveUnitTextGetsTheDefaultHintsCapacity) {
    const auto text = Units<UTF8>(65);
    UStringBuilder<UTF8> builder;
    builder.Start(UTF8{});
    builder.Receive(Array<UTF8>(text));
    AutoUString<UTF8> result = builder.Finish();
    // The text needs just 65 units, but Start has already reserved 256 and Finish does not trim
    // them.
    EXPECT_EQ(result.CapacityInUnits(), 256u);
    EXPECT_EQ(Contents(result.Ref()), text);
    EXPECT_TRUE(builder.Ref().IsEmpty()) << "Finish hands the text over";
}

TEST(UStringBuilder, CollectsPiecesAndGrowsPastTheHint) {
    const auto first = Units<UTF16>(50, 'a');
    const auto second = Units<UTF16>(30, 'x');
    UStringBuilder<UTF16> builder(0);
    builder.Start(UTF16{});
    builder.Receive(Array<UTF16>(first));
    // An empty piece between two others must add nothing and leave the collected text intact.
    builder.Receive(ConstArrayOf<UTF16::Unit>());
    builder.Receive(Array<UTF16>(second));
    builder.ReceiveEnd();
    auto expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Contents(builder.Ref()), expected);
    // Hint 0 gives room for 64 units, so the first 50 fit and the total of 80 does not. The new
    // capacity of 100 is twice the 50 units held at that point, not twice the old capacity, which
    // would be 128.
    EXPECT_EQ(builder.Finish().CapacityInUnits(), 100u);
}

TEST(UStringBuilder, StartDropsWhatWasCollectedAndKeepsTheTag) {
    const IANANamedTextEncoding latin2("ISO-8859-2");
    const std::vector<std::uint8_t> bytes = {0xB1, 0xB3};
    UStringBuilder<IANANamedTextEncoding> builder(0);
    builder.Start(IANANamedTextEncoding("UTF-8"));
    builder.Receive(Array<IANANamedTextEncoding>(bytes));
    // A second Start without Finish discards the two bytes held and replaces the tag, so the
    // result has two bytes and not four.
    builder.Start(latin2);
    builder.Receive(Array<IANANamedTextEncoding>(bytes));
    AutoUString<IANANamedTextEncoding> result = builder.Finish();
    EXPECT_EQ(result.Encoding(), latin2);
    EXPECT_EQ(Contents(result.Ref()), bytes);
}

TEST(UStringBuilder, SizeOfReceivedBytesCountsHeldAndOfferedBytes) {
    const auto held = Units<UTF32>(3);
    const auto offered = Units<UTF32>(2);
    UStringBuilder<UTF32> builder;
    builder.Start(UTF32{});
    builder.Receive(Array<UTF32>(held));
    // The result is in bytes, not units: 3 held and 2 offered units of 4 bytes each make 20.
    EXPECT_EQ(builder.SizeOfReceivedBytes(Array<UTF32>(offered)), 20u);
    UTextReceiver<UTF32>& base = builder;
    EXPECT_EQ(base.SizeOfReceivedBytes(ConstArrayOf<UTF32::Unit>()), 12u);
}

TEST(UTF8StringBuilder, AssignsAndAppends) {
    UTF8StringBuilder builder;
    EXPECT_TRUE(builder.Ref().IsEmpty());
    builder = U8("abc");
    builder += U8("def");
    EXPECT_EQ(Text(builder), "abcdef");
    builder = U8("x");
    EXPECT_EQ(Text(builder), "x");
    const UTF8::Unit bytes[] = {'p', 'q'};
    // The end lies two units before the beginning. Such a reversed view counts as empty, so
    // neither the append nor the construction below takes any units from it.
    builder += UStringRef<UTF8>(bytes + 2, bytes);
    EXPECT_EQ(Text(builder), "x");
    EXPECT_EQ(Text(UTF8StringBuilder(UStringRef<UTF8>(bytes + 2, bytes))), "");
}

TEST(UTF8StringBuilder, AppendsAndAssignsViewsOfItself) {
    UTF8StringBuilder builder(U8("abcd"));
    // The appended view points into the builder's own text, so the old units must stay readable
    // while the storage grows. Each round doubles the length, from 4 to 256 units after six
    // rounds.
    for (int i = 0; i < 6; ++i)
        builder += builder.Ref();
    EXPECT_EQ(Text(builder).size(), 4u << 6);
    EXPECT_EQ(Text(builder).substr(0, 8), "abcdabcd");
    // Source and destination overlap: units 1 and 2 have to reach the front before the old text is
    // lost.
    builder = UStringRef<UTF8>(builder.Ref().begin() + 1, builder.Ref().begin() + 3);
    EXPECT_EQ(Text(builder), "bc");
}
