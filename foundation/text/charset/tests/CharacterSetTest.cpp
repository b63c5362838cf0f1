// CharacterSet: opening converters, the three invalid-character actions, the conversions between
// a set and UTF-8 or UTF-16, conversions between two sets, and malformed input.
#include "foundation/text/charset/CharacterSet.h"

#include "foundation/text/charset/CharacterSetNames.h"
#include "foundation/text/charset/tests/CharsetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kEAcute = "\xC3\xA9"; // é in UTF-8
// The euro sign, U+20AC. windows-1252 has it at 0x80 and ISO-8859-15 at 0xA4, while US-ASCII and
// ISO-8859-1 lack it, so it serves both as a convertible and as an unconvertible character.
const std::string kEuroUTF8 = "\xE2\x82\xAC";

// ICU ignores case and '-' when it matches converter names. IsUTF8() is checked as well because
// the conversions to and from UTF-8 take a plain copy for such a set.
TEST(CharacterSetOpenTest, UTF8SpellingsAreNamedUTF8) {
    for (const char* name : {"utf8", "UTF8", "utf-8", "UTF-8"}) {
        CharacterSet set(name, CharacterSet::Stop, true);
        EXPECT_EQ(set.Name(), "UTF-8") << name;
        EXPECT_TRUE(set.IsUTF8()) << name;
    }
}

// Different aliases must settle on one name, as "MS874" and "TIS-620" do, because the name becomes
// the label of converted text and is compared by other code.
TEST(CharacterSetOpenTest, NamesAreStandardised) {
    const struct {
        const char* name;
        const char* standard;
    } cases[] = {
        {"latin1", "ISO_8859-1:1987"},
        {"Shift_JIS", "Shift_JIS"},
        {"MS874", "windows-874-2000"},
        {"TIS-620", "windows-874-2000"},
        {"korean", "windows-949-2000"},
        {"windows-949", "windows-949-2000"},
        {"windows-1252", "windows-1252"},
        {"EUC-JP", "Extended_UNIX_Code_Packed_Format_for_Japanese"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.name, CharacterSet::Stop, true);
        EXPECT_EQ(set.Name(), c.standard) << c.name;
        EXPECT_FALSE(set.IsUTF8()) << c.name;
    }
}

TEST(CharacterSetOpenTest, EmptyOrNullNameOpensTheDefaultConverter) {
    const std::string expected = GetDefaultCharacterSetName();
    // The cast picks the `const char*` constructor; a bare nullptr would also fit std::string. The
    // three lines cover the three ways to pass a name, each with its own form of "no name".
    EXPECT_EQ(CharacterSet(static_cast<const char*>(nullptr), CharacterSet::Stop, true).Name(),
              expected);
    EXPECT_EQ(CharacterSet(std::string(), CharacterSet::Stop, true).Name(), expected);
    EXPECT_EQ(CharacterSet(ConstData(), CharacterSet::Substitute, false).Name(), expected);
}

TEST(CharacterSetOpenTest, ConstDataNameNeedNotBeTerminated) {
    const std::string buffer = "ISO-8859-15xyz";
    // The 11 units are exactly "ISO-8859-15". A constructor that read on to the terminator would
    // ask ICU for "ISO-8859-15xyz" and fail to open it.
    CharacterSet set(ConstData(buffer.data(), 11), CharacterSet::Stop, true);
    EXPECT_EQ(set.Name(), "ISO-8859-15");
}

TEST(CharacterSetOpenTest, UnknownNameThrowsFromUcnvOpen) {
    try {
        CharacterSet set("no-such-charset", CharacterSet::Stop, true);
        FAIL() << "opened " << set.Name();
    } catch (const ICUResult& e) {
        EXPECT_TRUE(e.IsFailure());
        // The context names the ICU function that failed, and what() carries it too, so a log line
        // alone shows the step.
        EXPECT_EQ(e.Context(), "ucnv_open");
        EXPECT_NE(std::string(e.what()).find(" in ucnv_open"), std::string::npos);
    }
}

TEST(CharacterSetOpenTest, ANameHoldingAZeroByteIsRefusedAsAnUnknownName) {
    // The code for an unknown name is taken from a real failure first, so the test demands that
    // both refusals look the same without fixing which code ICU uses.
    UErrorCode unknown = U_ZERO_ERROR;
    try {
        CharacterSet set("no-such-charset", CharacterSet::Stop, true);
    } catch (const ICUResult& e) {
        unknown = e.ErrorCode();
    }
    // If the unknown name had opened, `unknown` would still be U_ZERO_ERROR and the comparisons
    // below would have nothing to stand on.
    ASSERT_TRUE(U_FAILURE(unknown));
    // The length is given because the literal holds a zero byte: 5 for "UTF-8", 1 for the zero and
    // 6 for "EBCDIC" make 12. Read as a C string, the name would end at the zero and open UTF-8.
    const std::string name("UTF-8\0EBCDIC", 12);
    const std::function<void()> opens[] = {
        [&] { CharacterSet set(name, CharacterSet::Stop, true); },
        [&] { CharacterSet set(ConstData(name), CharacterSet::Substitute, false); },
    };
    for (const auto& open : opens) {
        try {
            open();
            // ADD_FAILURE lets the loop go on to the second constructor, where FAIL would end the
            // test.
            ADD_FAILURE() << "opened a name with a zero byte";
        } catch (const ICUResult& e) {
            EXPECT_EQ(e.ErrorCode(), unknown);
            EXPECT_EQ(e.Context(), "ucnv_open");
        }
    }
}

TEST(CharacterSetOpenTest, ActionOutsideTheThreeThrows) {
    try {
        CharacterSet set("UTF-8", static_cast<CharacterSet::InvalidCharacterAction>(3), true);
        FAIL() << "opened with action 3";
    } catch (const ICUResult& e) {
        EXPECT_EQ(e.ErrorCode(), U_ILLEGAL_ARGUMENT_ERROR);
        // The context is the name of the argument's type, not of an ICU function, which tells a
        // bad action from a failed open.
        EXPECT_EQ(e.Context(), "InvalidCharacterAction");
    }
}

TEST(CharacterSetOpenTest, ConverterProperties) {
    CharacterSet cp1252("windows-1252", CharacterSet::Stop, true);
    EXPECT_TRUE(cp1252.IsSingleByte());
    EXPECT_FALSE(cp1252.IsMultiByte());
    EXPECT_EQ(cp1252.MaxCharSize(), 1);

    // ICU converts Latin-1 algorithmically: neither single- nor multi-byte in its table sense.
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    EXPECT_FALSE(latin1.IsSingleByte());
    EXPECT_FALSE(latin1.IsMultiByte());
    // One converter can have a different name under each standard, so the caller has to say which
    // it wants. A standard that ICU does not know gives an empty name, not an error.
    EXPECT_EQ(latin1.StandardName("IANA"), "ISO_8859-1:1987");
    EXPECT_EQ(latin1.StandardName("MIME"), "ISO-8859-1");
    EXPECT_EQ(latin1.StandardName("no-such-standard"), "");

    CharacterSet sjis("Shift_JIS", CharacterSet::Stop, true);
    EXPECT_TRUE(sjis.IsMultiByte());
    EXPECT_FALSE(sjis.IsSingleByte());
    // An ASCII letter takes one byte in Shift_JIS and a kanji two, so a buffer sized by characters
    // needs the maximum, not the minimum.
    EXPECT_EQ(sjis.MinCharSize(), 1);
    EXPECT_EQ(sjis.MaxCharSize(), 2);
}

// From UTF-8 into US-ASCII under each action, for text that has a character ASCII lacks.
TEST(CharacterSetFromUTF8Test, UnconvertibleCharacterUnderEachAction) {
    // Substitution and escaping work per character and not per byte: the two UTF-8 bytes of é
    // become one "?" or one "{U+00E9}". `stopOnIllegal` makes no difference to these rows, since
    // their input is well-formed.
    const struct {
        CharacterSet::InvalidCharacterAction action;
        bool stopOnIllegal;
        std::string input;
        bool succeeds;
        std::string output; // the output, or the invalid input recorded on failure
    } cases[] = {
        {CharacterSet::Stop, true, kEAcute, false, "\\x00E9"},
        {CharacterSet::Stop, true, "ab" + kEAcute, false, "\\x00E9"},
        {CharacterSet::Escape, true, kEAcute, true, "{U+00E9}"},
        {CharacterSet::Escape, true, "a" + kEAcute + "b", true, "a{U+00E9}b"},
        {CharacterSet::Escape, true, kEuroUTF8, true, "{U+20AC}"},
        {CharacterSet::Substitute, true, "a" + kEAcute, true, "a?"},
        {CharacterSet::Substitute, false, "a" + kEAcute, true, "a?"},
        {CharacterSet::Substitute, true, kEAcute + kEAcute + "z", true, "??z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " action " + std::to_string(c.action));
        CharacterSet ascii("US-ASCII", c.action, c.stopOnIllegal);
        // The earlier content makes it visible whether a call wrote to the output: success has to
        // replace it, failure has to leave it.
        AutoUString<Local8Bit> out = Prefilled<Local8Bit>("previous");
        CharacterSetResult result = ascii.ConvertFromUTF8(ViewOf(c.input), out);
        ASSERT_EQ(result.IsSuccess(), c.succeeds) << result.what();
        if (c.succeeds) {
            EXPECT_EQ(BytesOf(out), c.output);
        } else {
            // U_INVALID_CHAR_FOUND means a well-formed character that the target lacks; malformed
            // input is reported as U_ILLEGAL_CHAR_FOUND instead.
            EXPECT_EQ(result.ErrorCode(), U_INVALID_CHAR_FOUND);
            EXPECT_EQ(result.Context(), "ucnv_fromUChars");
            // The failure comes in the second half, from UTF-16 to the set, so the recorded input
            // is a UTF-16 unit with four hex digits: "\x00E9", not the bytes C3 A9.
            EXPECT_EQ(result.InvalidInput(), c.output);
            EXPECT_EQ(BytesOf(out), "previous");
        }
    }
}

// Malformed UTF-8 fails under Stop, Escape's and Substitute's stop-on-illegal rule alike, reporting
// the bytes it stopped at; only substituting everything replaces it.
TEST(CharacterSetFromUTF8Test, MalformedUTF8) {
    // 0xC3 opens a two-byte sequence, but "(" is not a continuation byte. The malformed part is
    // therefore 0xC3 alone and "(" is an ordinary character after it.
    const std::string truncated = "a\xC3(";
    for (auto action : {CharacterSet::Stop, CharacterSet::Substitute}) {
        SCOPED_TRACE(action);
        for (const char* target : {"US-ASCII", "ISO-8859-1", "Shift_JIS"}) {
            CharacterSet set(target, action, true);
            AutoUString<Local8Bit> out = Prefilled<Local8Bit>("previous");
            CharacterSetResult result = set.ConvertFromUTF8(ViewOf(truncated), out);
            ASSERT_TRUE(result.IsFailure()) << target << ": " << BytesOf(out);
            EXPECT_EQ(result.ErrorCode(), U_ILLEGAL_CHAR_FOUND) << target;
            // Malformed text already fails on the way into UTF-16, before the target set matters,
            // which is why the three targets give the same error, context and bytes.
            EXPECT_EQ(result.Context(), "ucnv_toUChars") << target;
            EXPECT_EQ(result.InvalidInput(), "\\xC3") << target;
            EXPECT_EQ(BytesOf(out), "previous") << target;
        }
    }
    CharacterSet lenient("US-ASCII", CharacterSet::Substitute, false);
    AutoUString<Local8Bit> out;
    ASSERT_TRUE(lenient.ConvertFromUTF8(ViewOf(truncated), out).IsSuccess());
    // Only 0xC3 is replaced; the "(" that exposed it is read again as a character of its own and
    // kept.
    EXPECT_EQ(BytesOf(out), "a?(");
}

TEST(CharacterSetFromUTF8Test, TruncatedSequenceAtTheEndFails) {
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    AutoUString<Local8Bit> out;
    // E2 82 are the first two bytes of a three-byte character. The end of the text has to count as
    // an error here, and both pending bytes are reported, not just the last.
    CharacterSetResult result = latin1.ConvertFromUTF8(ViewOf(std::string("ab\xE2\x82")), out);
    ASSERT_TRUE(result.IsFailure());
    EXPECT_EQ(result.InvalidInput(), "\\xE2\\x82");
}

TEST(CharacterSetFromUTF8Test, UTF8SetCopiesItsInputUnchecked) {
    CharacterSet utf8("utf8", CharacterSet::Stop, true);
    // Neither 0xC3 before "(" nor 0xFF is valid UTF-8, so a converter run with Stop would have
    // failed on this text.
    const std::string malformed = "a\xC3(\xFF";
    AutoUString<Local8Bit> out;
    CharacterSetResult result = utf8.ConvertFromUTF8(ViewOf(malformed), out);
    EXPECT_TRUE(result.IsSuccess());
    // An empty context shows that no ICU function was called. Callers that need valid UTF-8 have
    // to check it themselves.
    EXPECT_EQ(result.Context(), "");
    EXPECT_EQ(BytesOf(out), malformed);
}

TEST(CharacterSetFromUTF8Test, EmptyInputGivesEmptyOutputWithoutICU) {
    for (auto action : {CharacterSet::Stop, CharacterSet::Escape, CharacterSet::Substitute}) {
        CharacterSet ascii("US-ASCII", action, true);
        AutoUString<Local8Bit> out = Prefilled<Local8Bit>("previous");
        // Unlike a failure, an empty input does replace the output: "previous" has to be gone
        // although ICU is not called.
        CharacterSetResult result = ascii.ConvertFromUTF8(UStringRef<UTF8>(), out);
        EXPECT_TRUE(result.IsSuccess());
        EXPECT_EQ(result.ErrorCode(), U_ZERO_ERROR);
        EXPECT_EQ(result.Context(), "");
        EXPECT_EQ(BytesOf(out), "");
    }
}

TEST(CharacterSetFromUTF8Test, LabelledOutputCarriesTheSetName) {
    CharacterSet sjis("Shift_JIS", CharacterSet::Substitute, true);
    AutoUString<IANANamedTextEncoding> out;
    // "日本" in UTF-8 and in Shift_JIS.
    ASSERT_TRUE(
        sjis.ConvertFromUTF8(ViewOf(std::string("\xE6\x97\xA5\xE6\x9C\xAC")), out).IsSuccess());
    EXPECT_EQ(BytesOf(out), "\x93\xFA\x96\x7B");
    // Bytes in a named set can be read only together with their label, so the conversion sets both
    // in one call.
    EXPECT_EQ(LabelOf(out), "Shift_JIS");
}

// Texts long enough to need heap storage, through each path, with escapes that outgrow the
// first estimate of the output size.
TEST(CharacterSetFromUTF8Test, LongTexts) {
    // Each "x€" is 4 bytes, so the input is 1200 bytes. Escaped, each pair becomes the 9 bytes
    // "x{U+20AC}", 2700 in all, while windows-1252 needs just 600.
    std::string input;
    for (int i = 0; i < 300; ++i)
        input += "x" + kEuroUTF8;
    const struct {
        const char* target;
        CharacterSet::InvalidCharacterAction action;
        bool stopOnIllegal;
        std::string unit; // the output of one "x€"
    } cases[] = {
        {"windows-1252", CharacterSet::Stop, true, "x\x80"},
        {"windows-1252", CharacterSet::Substitute, false, "x\x80"},
        {"US-ASCII", CharacterSet::Escape, true, "x{U+20AC}"},
        {"US-ASCII", CharacterSet::Substitute, false, "x?"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.target, c.action, c.stopOnIllegal);
        AutoUString<Local8Bit> out;
        CharacterSetResult result = set.ConvertFromUTF8(ViewOf(input), out);
        ASSERT_TRUE(result.IsSuccess()) << c.target << ": " << result.what();
        std::string expected;
        for (int i = 0; i < 300; ++i)
            expected += c.unit;
        EXPECT_EQ(BytesOf(out), expected) << c.target;
    }
}

// Valid text must give the same result whichever action is set, as the rows for ISO-8859-1 and
// Shift_JIS show. The last row is the plain copy of a UTF-8 set: FF FE is malformed, yet it passes
// through unchanged.
TEST(CharacterSetToUTF8Test, ConvertsEachPath) {
    const struct {
        const char* source;
        CharacterSet::InvalidCharacterAction action;
        std::string input;
        std::string output;
    } cases[] = {
        {"ISO-8859-1", CharacterSet::Stop, "caf\xE9", "caf" + kEAcute},
        {"ISO-8859-1", CharacterSet::Substitute, "caf\xE9", "caf" + kEAcute},
        {"windows-1252", CharacterSet::Escape, "\x80", kEuroUTF8},
        {"Shift_JIS", CharacterSet::Stop, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"Shift_JIS", CharacterSet::Substitute, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"UTF-8", CharacterSet::Stop, "\xFF\xFE", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.source, c.action, true);
        AutoUString<UTF8> out;
        CharacterSetResult result = set.ConvertToUTF8(ViewOf<Local8Bit>(c.input), out);
        ASSERT_TRUE(result.IsSuccess()) << c.source << ": " << result.what();
        EXPECT_EQ(BytesOf(out), c.output) << c.source;
    }
}

TEST(CharacterSetToUTF8Test, IllegalBytesFailAndLeaveTheOutput) {
    for (auto action : {CharacterSet::Stop, CharacterSet::Substitute}) {
        CharacterSet ascii("US-ASCII", action, true);
        AutoUString<UTF8> out = Prefilled<UTF8>("previous");
        CharacterSetResult result = ascii.ConvertToUTF8(ViewOf<Local8Bit>("ab\xE9"), out);
        ASSERT_TRUE(result.IsFailure()) << action;
        EXPECT_EQ(result.ErrorCode(), U_ILLEGAL_CHAR_FOUND);
        // The action decides the route: Stop goes through UTF-16 with ucnv_toUChars, Substitute
        // goes straight to UTF-8 with ucnv_toAlgorithmic. The context differs, but the error code,
        // the recorded byte and the untouched output must not.
        EXPECT_EQ(result.Context(),
                  action == CharacterSet::Stop ? "ucnv_toUChars" : "ucnv_toAlgorithmic");
        EXPECT_EQ(result.InvalidInput(), "\\xE9");
        EXPECT_EQ(BytesOf(out), "previous");
    }
}

TEST(CharacterSetToUTF8Test, SubstitutingEverythingReplacesIllegalBytes) {
    CharacterSet ascii("US-ASCII", CharacterSet::Substitute, false);
    AutoUString<UTF8> out;
    ASSERT_TRUE(ascii.ConvertToUTF8(ViewOf<Local8Bit>("a\xE9"), out).IsSuccess());
    // EF BF BD is U+FFFD in UTF-8, the replacement character. In the other direction, into
    // US-ASCII, the substitute is "?".
    EXPECT_EQ(BytesOf(out), "a\xEF\xBF\xBD");
}

TEST(CharacterSetToUTF8Test, LabelledInputIsReadInThisSetWhateverItsLabel) {
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    AutoUString<UTF8> out;
    // In Shift_JIS 0xE9 is the first byte of a pair and would be incomplete alone. That it
    // converts to é shows that the label is not consulted.
    ASSERT_TRUE(latin1.ConvertToUTF8(Labelled("\xE9", "Shift_JIS"), out).IsSuccess());
    EXPECT_EQ(BytesOf(out), kEAcute);
}

TEST(CharacterSetUTF16Test, ConvertsBothWays) {
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    AutoUString<UTF16> units;
    ASSERT_TRUE(latin1.ConvertToUTF16(ViewOf<Local8Bit>("a\xE9"), units).IsSuccess());
    EXPECT_EQ(UnitsOf(units), u"a\u00E9");

    AutoUString<Local8Bit> bytes;
    ASSERT_TRUE(latin1.ConvertFromUTF16(units.Ref(), bytes).IsSuccess());
    EXPECT_EQ(BytesOf(bytes), "a\xE9");
}

// The unchecked copy of a UTF-8 set applies between bytes and bytes. UTF-16 units need a real
// conversion, so malformed input is found here even though ConvertToUTF8 would let it pass.
TEST(CharacterSetUTF16Test, UTF8SetStillGoesThroughICU) {
    CharacterSet utf8("UTF-8", CharacterSet::Stop, true);
    AutoUString<UTF16> units = Prefilled<UTF16>("");
    CharacterSetResult result = utf8.ConvertToUTF16(ViewOf<Local8Bit>("\xFF"), units);
    EXPECT_TRUE(result.IsFailure());
    EXPECT_EQ(result.Context(), "ucnv_toUChars");
    EXPECT_EQ(result.InvalidInput(), "\\xFF");

    AutoUString<Local8Bit> empty;
    result = utf8.ConvertFromUTF16(UStringRef<UTF16>(), empty);
    EXPECT_TRUE(result.IsSuccess());
    // The context is set although the text is empty: this path has no early return for empty
    // input, unlike ConvertFromUTF8.
    EXPECT_EQ(result.Context(), "ucnv_fromUChars");
}

TEST(CharacterSetUTF16Test, UnpairedSurrogateFails) {
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    const std::u16string lone = u"a\xD800z";
    AutoUString<Local8Bit> out = Prefilled<Local8Bit>("previous");
    auto begin = reinterpret_cast<const std::uint16_t*>(lone.data());
    CharacterSetResult result =
        latin1.ConvertFromUTF16(UStringRef<UTF16>(begin, begin + lone.size()), out);
    ASSERT_TRUE(result.IsFailure());
    // The error is illegal and not invalid: the unit is malformed UTF-16 in itself, whatever
    // characters the target set has.
    EXPECT_EQ(result.ErrorCode(), U_ILLEGAL_CHAR_FOUND);
    EXPECT_EQ(result.InvalidInput(), "\\xD800");
    EXPECT_EQ(BytesOf(out), "previous");
}

TEST(CharacterSetUTF16Test, EscapesThatOutgrowTheFirstBufferAreComplete) {
    // Each illegal byte becomes a four-unit escape, more than the one unit per byte first
    // allocated, so the conversion has to run again with the size ICU asks for.
    CharacterSet ascii("US-ASCII", CharacterSet::Escape, true);
    // 200 bytes need 800 units once escaped, against 200 in the first buffer. The second run has
    // to start again from the first byte, or the result would lack its beginning or hold it twice.
    const std::string input(200, '\xE9');
    AutoUString<UTF16> units;
    CharacterSetResult result = ascii.ConvertToUTF16(ViewOf<Local8Bit>(input), units);
    ASSERT_TRUE(result.IsSuccess()) << result.what();
    std::u16string expected;
    for (int i = 0; i < 200; ++i)
        expected += u"%XE9";
    EXPECT_EQ(UnitsOf(units), expected);
}

TEST(CharacterSetConvertTest, BetweenTwoSets) {
    // The label expected is the standard name of the target, not the spelling it was opened with:
    // "ISO-8859-1" gives "ISO_8859-1:1987" and "utf8" gives "UTF-8".
    const struct {
        const char* from;
        const char* to;
        std::string input;
        std::string output;
        std::string label;
    } cases[] = {
        {"windows-1252", "ISO-8859-15", "\x80 caf\xE9", "\xA4 caf\xE9", "ISO-8859-15"},
        {"UTF-8", "ISO-8859-1", kEAcute, "\xE9", "ISO_8859-1:1987"},
        {"ISO-8859-1", "utf8", "\xE9", kEAcute, "UTF-8"},
        {"Shift_JIS", "EUC-JP", "\x93\xFA", "\xC6\xFC",
         "Extended_UNIX_Code_Packed_Format_for_Japanese"},
    };
    for (const auto& c : cases) {
        CharacterSet from(c.from, CharacterSet::Stop, true);
        CharacterSet to(c.to, CharacterSet::Stop, true);
        AutoUString<IANANamedTextEncoding> out;
        CharacterSetResult result = from.Convert(Labelled(c.input, c.from), to, out);
        ASSERT_TRUE(result.IsSuccess()) << c.from << " -> " << c.to << ": " << result.what();
        EXPECT_EQ(BytesOf(out), c.output) << c.from << " -> " << c.to;
        EXPECT_EQ(LabelOf(out), c.label) << c.from << " -> " << c.to;
    }
}

TEST(CharacterSetConvertTest, SameSetCopiesTheTextWithItsOwnLabel) {
    CharacterSet a("latin1", CharacterSet::Stop, true);
    CharacterSet b("ISO-8859-1", CharacterSet::Stop, true);
    AutoUString<IANANamedTextEncoding> out;
    // Both spellings open the same set, so nothing is converted and the text keeps the label "l1"
    // it came with. A caller cannot count on the target's standard name in this case.
    ASSERT_TRUE(a.Convert(Labelled("\xE9\xFF", "l1"), b, out).IsSuccess());
    EXPECT_EQ(BytesOf(out), "\xE9\xFF");
    EXPECT_EQ(LabelOf(out), "l1");
}

TEST(CharacterSetConvertTest, FailureLeavesTheOutputEmpty) {
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    CharacterSet ascii("US-ASCII", CharacterSet::Stop, true);
    AutoUString<IANANamedTextEncoding> out =
        Prefilled("previous", IANANamedTextEncoding("US-ASCII"));
    CharacterSetResult result = latin1.Convert(Labelled("a\xE9", "ISO-8859-1"), ascii, out);
    ASSERT_TRUE(result.IsFailure());
    EXPECT_EQ(result.Context(), "ucnv_fromUChars");
    EXPECT_EQ(result.InvalidInput(), "\\x00E9");
    // This differs from ConvertFromUTF8 and its relatives, which leave the old output in place on
    // failure: here both the text and its label are cleared.
    EXPECT_EQ(BytesOf(out), "");
    EXPECT_EQ(LabelOf(out), "");
}

// Feeds the source a few bytes at a time into a small target through a small pivot, the way a
// streaming caller would.
std::string ConvertInSteps(const CharacterSet& from, const CharacterSet& to,
                           const std::string& input, CharacterSetResult& last) {
    // The pivot holds UTF-16 units read from the source but not yet written to the target. Its two
    // positions therefore live outside the loop; resetting them in each round would lose those
    // units.
    UChar pivot[4];
    UChar* pivotRead = pivot;
    UChar* pivotWrite = pivot;
    std::string output;
    const char* source = input.data();
    const char* const sourceEnd = input.data() + input.size();
    bool flushed = false;
    while (!flushed) {
        const char* chunkEnd = std::min(source + 3, sourceEnd);
        // The loop can end only after a call that started with no source left. That extra call
        // gives the converters a chance to hand over what they still hold after the last chunk.
        flushed = source == sourceEnd;
        // The target is small on purpose and is emptied into `output` after each call, so its
        // position starts again at the front in every round.
        char target[5];
        char* targetPosition = target;
        last = from.Convert(&source, chunkEnd, to, &targetPosition, target + sizeof target, pivot,
                            pivot + 4, &pivotRead, &pivotWrite);
        output.append(target, targetPosition);
        // A full target is reported as a failure code but is normal here; any other failure ends
        // the loop and stays in `last` for the caller.
        if (last.IsFailure() && last.ErrorCode() != U_BUFFER_OVERFLOW_ERROR) break;
        // After an overflow there is still output waiting, so another round is needed even when
        // the source is used up.
        if (last.ErrorCode() == U_BUFFER_OVERFLOW_ERROR) flushed = false;
    }
    return output;
}

TEST(CharacterSetConvertTest, StreamingStepsConvertTheWholeText) {
    CharacterSet sjis("Shift_JIS", CharacterSet::Stop, true);
    CharacterSet utf8("UTF-8", CharacterSet::Stop, true);
    std::string input;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        // Each repeat is 5 bytes in and 7 out, against chunks of at most 3 and a target of 5.
        // Characters can thus be cut at either edge, and the converters must carry the halves over
        // to the next call.
        input += "a\x93\xFA\x96\x7B";
        expected += "a\xE6\x97\xA5\xE6\x9C\xAC";
    }
    CharacterSetResult last;
    EXPECT_EQ(ConvertInSteps(sjis, utf8, input, last), expected);
    EXPECT_TRUE(last.IsSuccess()) << last.what();
    EXPECT_EQ(last.Context(), "ucnv_convertEx");
}

TEST(CharacterSetConvertTest, StreamingReportsTheSideThatFailed) {
    CharacterSet ascii("US-ASCII", CharacterSet::Stop, true);
    CharacterSet latin1("ISO-8859-1", CharacterSet::Stop, true);
    CharacterSet sjis("Shift_JIS", CharacterSet::Stop, true);
    CharacterSetResult last;

    // Source side: a byte that US-ASCII does not have.
    ConvertInSteps(ascii, latin1, "ab\xE9", last);
    EXPECT_EQ(last.ErrorCode(), U_ILLEGAL_CHAR_FOUND);
    // The source side records the byte as it stood in the input, with two hex digits.
    EXPECT_EQ(last.InvalidInput(), "\\xE9");

    // Target side: a character US-ASCII cannot hold.
    ConvertInSteps(latin1, ascii, "ab\xE9", last);
    EXPECT_EQ(last.ErrorCode(), U_INVALID_CHAR_FOUND);
    // On the target side the character has already passed through the pivot, so the same é is
    // recorded as a UTF-16 unit. The error code and the form of the recorded input together tell
    // which of the two sets refused it.
    EXPECT_EQ(last.InvalidInput(), "\\x00E9");
}

} // namespace
