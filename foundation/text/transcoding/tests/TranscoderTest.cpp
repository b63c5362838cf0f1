// Whole-text conversions: the documented cases, a round trip of every Unicode scalar value through
// the three Unicode encodings, the copying pairs, the pre-sized results and the overloads.
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/tests/TranscodingTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Converts whole texts between encodings and compares the results unit by unit. Inputs are vectors
// seen through views, and a result owns its units, so it can be fed to the next conversion.
// Conversions that decode throw on text they refuse, while same-encoding pairs copy whatever they
// get. The tests also pin exact result capacities, so a change of the sizing rule shows up here.
TEST(Transcode, FourByteUTF8BecomesASurrogatePairAndBack) {
    const UnitsOf<UTF8> bytes = Bytes("\xF0\x9F\x98\x80");
    AutoUString<UTF16> units = Transcode<UTF16, UTF8>(ViewOf<UTF8>(bytes));
    EXPECT_EQ(UnitsIn(units.Ref()), (UnitsOf<UTF16>{0xD83D, 0xDE00}));
    EXPECT_EQ(UnitsIn(Transcode<UTF8, UTF16>(units).Ref()), bytes);
}

// ED A0 80 decodes to 0xD000 + 0x800 = 0xD800, half of a surrogate pair. UTF-16 cannot carry it as
// a character, but UTF-32 receives the number as it is, and such a result is refused when
// converted on to UTF-8 or UTF-16.
TEST(Transcode, EncodedSurrogateIsRefusedByUTF16ButKeptByUTF32) {
    const UnitsOf<UTF8> bytes = Bytes("\xED\xA0\x80");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_THROW((Transcode<UTF16, UTF8>(ViewOf<UTF8>(bytes))), InvalidTextEncoding);
    EXPECT_EQ(UnitsIn(Transcode<UTF32, UTF8>(ViewOf<UTF8>(bytes)).Ref()), (UnitsOf<UTF32>{0xD800}));
}

// C0 80 carries only zero payload bits in two bytes, where the shortest form of zero is one byte.
// The longer form is accepted and yields one zero unit.
TEST(Transcode, OverlongZeroIsReadAsZero) {
    const UnitsOf<UTF8> bytes = Bytes("\xC0\x80");
    EXPECT_EQ(UnitsIn(Transcode<UTF16, UTF8>(ViewOf<UTF8>(bytes)).Ref()), (UnitsOf<UTF16>{0}));
    EXPECT_EQ(UnitsIn(Transcode<UTF32, UTF8>(ViewOf<UTF8>(bytes)).Ref()), (UnitsOf<UTF32>{0}));
}

// The refused values are the first one past Unicode and both ends of the surrogate range;
// 0x10FFFF, the last code point, must still pass.
TEST(Transcode, UTF32OutsideUnicodeIsRefused) {
    for (std::uint32_t value : {0x110000u, 0xDFFFu, 0xD800u}) {
        const UnitsOf<UTF32> text = {value};
        EXPECT_THROW((Transcode<UTF8, UTF32>(ViewOf<UTF32>(text))), InvalidTextEncoding) << value;
        EXPECT_THROW((Transcode<UTF16, UTF32>(ViewOf<UTF32>(text))), InvalidTextEncoding) << value;
    }
    const UnitsOf<UTF32> last = {0x10FFFF};
    EXPECT_EQ(UnitsIn(Transcode<UTF8, UTF32>(ViewOf<UTF32>(last)).Ref()),
              Bytes("\xF4\x8F\xBF\xBF"));
}

TEST(Transcode, USAsciiLettersPassAndHighBytesAreRefused) {
    // Bytes returns UTF-8 units; this compiles because US-ASCII has the same unit type.
    const UnitsOf<USAscii> letters = Bytes("abc");
    EXPECT_EQ(UnitsIn(Transcode<UTF8, USAscii>(ViewOf<USAscii>(letters)).Ref()), Bytes("abc"));
    const UnitsOf<USAscii> high = Bytes("ab\x80");
    EXPECT_THROW((Transcode<UTF8, USAscii>(ViewOf<USAscii>(high))), InvalidTextEncoding);
}

TEST(Transcode, EveryScalarValueSurvivesTheRoundTripThroughAllThreeEncodings) {
    UnitsOf<UTF32> all;
    std::size_t utf8Length = 0;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are left out because the encoders refuse them, which would end the whole
        // conversion with an exception.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        all.push_back(c);
        utf8Length += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    AutoUString<UTF8> utf8 = Transcode<UTF8, UTF32>(ViewOf<UTF32>(all));
    EXPECT_EQ(utf8.SizeInUnits(), utf8Length);
    AutoUString<UTF16> utf16 = Transcode<UTF16, UTF8>(utf8);
    // Each of the 0x100000 code points above 0xFFFF takes two UTF-16 units, hence one extra unit
    // apiece.
    EXPECT_EQ(utf16.SizeInUnits(), all.size() + 0x100000);
    EXPECT_EQ(UnitsIn(Transcode<UTF32, UTF16>(utf16).Ref()), all);
    EXPECT_EQ(UnitsIn(Transcode<UTF32, UTF8>(utf8).Ref()), all);
    EXPECT_EQ(UnitsIn(Transcode<UTF8, UTF16>(utf16).Ref()), UnitsIn(utf8.Ref()));
    // The UTF-16 text was made from UTF-8, so this also requires the direct route from UTF-32 to
    // agree with it.
    EXPECT_EQ(UnitsIn(Transcode<UTF16, UTF32>(ViewOf<UTF32>(all)).Ref()), UnitsIn(utf16.Ref()));
}

// The same 0xD800 that is refused on the way to UTF-8 or UTF-16 passes here, since nothing is
// decoded.
TEST(Transcode, CopyingPairsCopyWithoutChecking) {
    const UnitsOf<UTF8> malformed = Bytes("a\xFF\xC0");
    EXPECT_EQ(UnitsIn(Transcode<UTF8, UTF8>(ViewOf<UTF8>(malformed)).Ref()), malformed);
    const UnitsOf<UTF32> outside = {0xD800, 0xFFFFFFFF};
    EXPECT_EQ(UnitsIn(Transcode<UTF32, UTF32>(ViewOf<UTF32>(outside)).Ref()), outside);
}

TEST(Transcode, EmptyTextGivesEmptyText) {
    EXPECT_TRUE((Transcode<UTF16, UTF8>(UStringRef<UTF8>()).IsEmpty()));
    EXPECT_TRUE((Transcode<UTF8, UTF16>(UStringRef<UTF16>()).IsEmpty()));
    EXPECT_TRUE((Transcode<UTF32, UTF16>(UStringRef<UTF16>()).IsEmpty()));
    EXPECT_TRUE((Transcode<UTF8, UTF32>(UStringRef<UTF32>()).IsEmpty()));
    EXPECT_TRUE((Transcode<UTF8, UTF8>(UStringRef<UTF8>()).IsEmpty()));
}

// Every result holds 100 units, so the numbers are room, not length: four times the source for
// UTF-8 made from another encoding, twice for UTF-16, and the source length for UTF-32 and for
// copies.
TEST(Transcode, ResultIsPresizedForTheLikelyLength) {
    struct Case {
        const char* pair;
        std::uint32_t capacity, expected;
    };
    // Round brackets make 100 units of 'a'; braces would make a list of two units.
    const UnitsOf<UTF8> text8(100, 'a');
    const UnitsOf<UTF16> text16(100, 'a');
    const UnitsOf<UTF32> text32(100, 'a');
    const Case cases[] = {
        {"UTF-8 <- UTF-16", Transcode<UTF8, UTF16>(ViewOf<UTF16>(text16)).CapacityInUnits(), 400},
        {"UTF-8 <- UTF-32", Transcode<UTF8, UTF32>(ViewOf<UTF32>(text32)).CapacityInUnits(), 400},
        {"UTF-8 <- US-ASCII", Transcode<UTF8, USAscii>(ViewOf<USAscii>(text8)).CapacityInUnits(),
         400},
        {"UTF-16 <- UTF-8", Transcode<UTF16, UTF8>(ViewOf<UTF8>(text8)).CapacityInUnits(), 200},
        {"UTF-16 <- UTF-32", Transcode<UTF16, UTF32>(ViewOf<UTF32>(text32)).CapacityInUnits(), 200},
        {"UTF-32 <- UTF-8", Transcode<UTF32, UTF8>(ViewOf<UTF8>(text8)).CapacityInUnits(), 100},
        {"UTF-32 <- UTF-16", Transcode<UTF32, UTF16>(ViewOf<UTF16>(text16)).CapacityInUnits(), 100},
        {"UTF-8 <- UTF-8", Transcode<UTF8, UTF8>(ViewOf<UTF8>(text8)).CapacityInUnits(), 100},
        {"UTF-32 <- UTF-32", Transcode<UTF32, UTF32>(ViewOf<UTF32>(text32)).CapacityInUnits(), 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.capacity, c.expected) << c.pair;
}

TEST(Transcode, OwningStringsAreConvertedThroughTheirViews) {
    // The vector from Bytes dies at the end of this statement, so the string must hold its own
    // units.
    const AutoUString<UTF8> owned = MakeUString(ViewOf<UTF8>(Bytes("\xC3\xA9")));
    const CopiedUString<UTF8> copied(ViewOf<UTF8>(Bytes("\xE2\x82\xAC")));
    EXPECT_EQ(UnitsIn(Transcode<UTF16, UTF8>(owned).Ref()), (UnitsOf<UTF16>{0xE9}));
    EXPECT_EQ(UnitsIn(Transcode<UTF16, UTF8>(copied).Ref()), (UnitsOf<UTF16>{0x20AC}));
    EXPECT_EQ(UnitsIn(owned.Ref()), Bytes("\xC3\xA9")) << "the source is not consumed";
}

TEST(Transcode, InvalidTextEncodingNamesItself) {
    EXPECT_STREQ(InvalidTextEncoding().what(), "InvalidTextEncoding");
}
