// The string type: construction with and without normalisation, characters and their count,
// byte-wise comparisons and searches, concatenation, case mapping and fingerprints, directly and
// through the registry.
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/core/tests/CoreVocabulary.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace corevocabulary;

namespace {

const std::string eAcute = "\xC3\xA9";          // é, precomposed
// Three bytes and two characters (65, then CC 81). Composing normalisation turns it into the two
// bytes of eAcute, so comparing a result with one or the other shows whether it was normalised.
const std::string eCombining = "e\xCC\x81";     // e followed by U+0301
const std::string hello = "h" + eAcute + "llo"; // five characters, six bytes

// A view of characters first..last of `text`, as substrings are made.
inspector_string View(const std::string& text, std::uint32_t first, std::uint32_t last) {
    // The body holds all of `text`, taken by pointer and size so that embedded zero bytes survive;
    // only the returned string is narrowed.
    const SharedUString<UTF8> body(
        UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                         reinterpret_cast<const std::uint8_t*>(text.data()) + text.size()));
    return inspector_string(body, first, last);
}

} // namespace

TEST(StringConstruction, TheNormalisingConstructorComposesButLiteralsAndJoinsStayAsWritten) {
    const inspector_string normalised = AsInspectorString(ConstData(eCombining));
    EXPECT_EQ(BytesOf(normalised), eAcute);
    EXPECT_EQ(length_of(normalised).Value(), 1);
    const inspector_string viaBytes =
        string_of(reinterpret_cast<const unsigned char*>(eCombining.data()), eCombining.size());
    EXPECT_EQ(BytesOf(viaBytes), eAcute);

    // Literal keeps the three bytes as given. Equality is by bytes, so this string differs from
    // `normalised` although Unicode treats the two spellings as equivalent.
    const inspector_string literal = Literal(eCombining);
    EXPECT_EQ(BytesOf(literal), eCombining);
    EXPECT_EQ(length_of(literal).Value(), 2);
    EXPECT_FALSE(literal == normalised);

    // The accent lands right behind its base letter, so a join that normalised would return one
    // character in two bytes instead of two characters in three.
    const inspector_string joined = Concatenate(Literal("e"), Literal("\xCC\x81"));
    EXPECT_EQ(BytesOf(joined), eCombining);
    EXPECT_EQ(length_of(joined).Value(), 2);
    // An empty operand must not open a shortcut that changes the bytes or the count of the other
    // one.
    EXPECT_EQ(length_of(Concatenate(literal, Literal(""))).Value(), 2);
    // joining normalised texts does not normalise the result either
    const inspector_string e = AsInspectorString(ConstData("e"));
    // A combining accent alone has no base letter to compose with, so normalising leaves it as it
    // is. The pair becomes composable only once it is joined.
    const inspector_string accent = AsInspectorString(ConstData("\xCC\x81"));
    const BinaryAccessor& ampersand = OperatorOf(BinaryOperatorID::concatenate, "string", "string");
    const std::optional<inspector_string> registryJoin =
        Apply<inspector_string>(ampersand, &e, &accent);
    ASSERT_TRUE(registryJoin);
    EXPECT_EQ(BytesOf(*registryJoin), eCombining);
    EXPECT_EQ(length_of(*registryJoin).Value(), 2);
}

TEST(StringConstruction, MalformedTextIsRefusedByTheNormalisingConstructors) {
    // In order: a lead byte without its continuation, a continuation byte without a lead, an
    // encoded surrogate (U+D800), and a byte that UTF-8 does not use at all.
    const std::string malformed[] = {"\xC3", "a\x80z", "\xED\xA0\x80", "\xFF"};
    for (const std::string& text : malformed) {
        EXPECT_THROW(string_of(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                     InvalidTextEncoding);
        // kept as written, the same bytes are still a string with a count
        EXPECT_EQ(BytesOf(Literal(text)), text);
    }
}

TEST(StringConstruction, LocalTextIsConvertedWithoutNormalising) {
    // A program takes its locale from the environment; here it is UTF-8 for the test's length.
    const Testing::ScopedLocale utf8("C.UTF-8");
    // The conversion below depends on the active locale, so the test stops here if the locale
    // could not be set.
    ASSERT_TRUE(utf8.Active());
    // In a UTF-8 locale the conversion itself has nothing to change, so a result other than the
    // same three bytes would have to come from normalising.
    const inspector_string local =
        AsInspectorString(EncodingCast<UStringRef<Local8Bit>>(eCombining));
    EXPECT_EQ(BytesOf(local), eCombining);
    EXPECT_EQ(length_of(local).Value(), 2);
}

TEST(StringCharacters, TheCharacterPropertyGivesSingleUnencodedBytes) {
    const PropertyAccessor& character = PropertyOf("", "character", "integer");
    EXPECT_EQ(&PropertyOf("", "characters", "integer"), &character);
    // The index must lie in 0 to 255. The values outside also catch a narrowing before the range
    // check: cut to eight bits, 256 and the int64 minimum would become 0 and -1 would become 255,
    // all acceptable. The zero byte needs the explicit length, since a plain literal would end
    // before it.
    const std::pair<std::int64_t, std::optional<std::string>> cases[] = {
        {65, "A"},
        {0, std::string(1, '\0')},
        {233, "\xE9"},
        {255, "\xFF"},
        {256, std::nullopt},
        {-1, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
    };
    for (const auto& [index, bytes] : cases) {
        const integer number(index);
        // The number is passed as the index and the object is null, because this property belongs
        // to the world.
        EXPECT_EQ(BytesOf(Get<inspector_string>(character, &number, nullptr)), bytes) << index;
    }
    // Called directly, the function throws for the index that gives an empty optional through the
    // registry.
    EXPECT_THROW(character_of(256), NoSuchObject);
}

TEST(StringCharacters, ALoneHighByteStaysOneByteAndMatchesNoWellFormedText) {
    const inspector_string e9 = character_of(233);
    // E9 is the lead byte of a three-byte sequence; with the other two missing it still counts as
    // one character.
    EXPECT_EQ(length_of(e9).Value(), 1);
    const inspector_string copy = e9;
    EXPECT_EQ(BytesOf(copy), "\xE9");
    EXPECT_FALSE(e9 == Literal(eAcute));
    EXPECT_FALSE(e9 == AsInspectorString(ConstData("\xC3\xA9")));
}

TEST(StringLength, CountsCharactersByLeadByte) {
    // The count steps from lead byte to lead byte by the length each one announces, and stops at
    // the end of the text. E2 announces three bytes, so "\xE2\x82" is used up in one step and
    // gives 1; "a\xC3" takes two steps and gives 2.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"", 0},         {"hello", 5},
        {hello, 5},      {"\xC3", 1},             // a lead byte cut off at the end still counts
        {"a\xC3", 2},    {"\xF0\x9F\x98\x80", 1}, // a four-byte character
        {"\x80\x80", 1},                          // a stray continuation byte announces two bytes
        {"\xE2\x82", 1},
    };
    const PropertyAccessor& length = PropertyOf("string", "length");
    EXPECT_EQ(length.resultType, Registry().IntegerType());
    for (const auto& [text, count] : cases) {
        const inspector_string string = Literal(text);
        EXPECT_EQ(ValueOf(Get<integer>(length, nullptr, &string)), count) << text;
    }
    EXPECT_EQ(Literal(hello).Bytes().Size(), 6U);
}

TEST(StringComparison, ComparesAndSearchesTheExactBytes) {
    struct Case {
        std::string left, right;
        bool equal, less, lessOrEqual, startsWith, endsWith, contains;
    };
    const Case cases[] = {
        {"abc", "", false, false, false, true, true, true},
        {"", "", true, false, true, true, true, true},
        {"", "a", false, true, true, false, false, false},
        {"ab", "abc", false, true, true, false, false, false},
        {"abc", "ab", false, false, false, true, false, true},
        {"abc", "bc", false, true, true, false, true, true},
        {"abc", "b", false, true, true, false, false, true},
        {"B", "a", false, true, true, false, false, false},
        {"a", "A", false, false, false, false, false, false},
        {"abc", "abc", true, false, true, true, true, true},
        {"z", eAcute, false, true, true, false, false, false}, // non-ASCII sorts after ASCII
        {eAcute, eCombining, false, false, false, false, false, false},
        {"aXbXc", "Xc", false, false, false, false, true, true},
        {"ababac", "abac", false, true, true, false, true, true},
    };
    const BinaryAccessor& equal = OperatorOf(BinaryOperatorID::equal, "string", "string");
    const BinaryAccessor& less = OperatorOf(BinaryOperatorID::lessThan, "string", "string");
    const BinaryAccessor& lessOrEqual =
        OperatorOf(BinaryOperatorID::lessThanOrEqual, "string", "string");
    const BinaryAccessor& startsWith = OperatorOf(BinaryOperatorID::startsWith, "string", "string");
    const BinaryAccessor& endsWith = OperatorOf(BinaryOperatorID::endsWith, "string", "string");
    const BinaryAccessor& contains = OperatorOf(BinaryOperatorID::contains, "string", "string");
    for (const Case& c : cases) {
        const inspector_string a = Literal(c.left), b = Literal(c.right);
        // The quotes keep empty operands visible in a failure message.
        const std::string pair = '"' + c.left + "\" \"" + c.right + '"';
        EXPECT_EQ(ValueOf(Apply<boolean>(equal, &a, &b)), c.equal) << pair;
        // Inequality is checked through the C++ operator, not a registry lookup, and must be the
        // exact opposite of the equality column.
        EXPECT_EQ(static_cast<bool>(a != b), !c.equal) << pair;
        EXPECT_EQ(ValueOf(Apply<boolean>(less, &a, &b)), c.less) << pair;
        EXPECT_EQ(ValueOf(Apply<boolean>(lessOrEqual, &a, &b)), c.lessOrEqual) << pair;
        EXPECT_EQ(ValueOf(Apply<boolean>(startsWith, &a, &b)), c.startsWith) << pair;
        EXPECT_EQ(ValueOf(Apply<boolean>(endsWith, &a, &b)), c.endsWith) << pair;
        EXPECT_EQ(ValueOf(Apply<boolean>(contains, &a, &b)), c.contains) << pair;
    }
}

TEST(StringComparison, OperationsSeeOnlyTheView) {
    // characters 1..3 of "xabcx": "abc" over a body that holds more
    const inspector_string view = View("xabcx", 1, 4);
    EXPECT_EQ(BytesOf(view), "abc");
    EXPECT_EQ(length_of(view).Value(), 3);
    EXPECT_TRUE(view == Literal("abc"));
    EXPECT_TRUE(StartsWith(view, Literal("a")));
    // The body has an "x" on each side of the view, so an operation that read the body instead of
    // the view would find one here or in the next two checks.
    EXPECT_FALSE(StartsWith(view, Literal("x")));
    EXPECT_FALSE(EndsWith(view, Literal("x")));
    EXPECT_FALSE(Contains(view, Literal("x")));
    // Both operands share one body; the result holds the three viewed bytes twice.
    EXPECT_EQ(BytesOf(Concatenate(view, view)), "abcabc");
    EXPECT_EQ(BytesOf(AsUppercase(view)), "ABC");
    // a view by character index over multi-byte text
    const inspector_string accented = View(hello, 1, 3);
    EXPECT_EQ(BytesOf(accented), eAcute + "l");
    EXPECT_EQ(length_of(accented).Value(), 2);
}

TEST(StringConcatenation, JoinsTheBytesAndRecountsCharacters) {
    const BinaryAccessor& ampersand = OperatorOf(BinaryOperatorID::concatenate, "string", "string");
    struct Case {
        std::string left, right;
        std::int64_t length;
    };
    // The counts of the operands cannot simply be added: "a\xC3" and "bc" count 2 each, but joined
    // they read as "a", C3 with "b", and "c", which is 3.
    const Case cases[] = {
        {"", "", 0},           {"ab", "", 2},      {"", "cd", 2},
        {hello, " world", 11}, {"a\xC3", "bc", 3}, // a cut-off lead byte swallows the next byte in
                                                   // the count
    };
    for (const Case& c : cases) {
        const inspector_string a = Literal(c.left), b = Literal(c.right);
        const std::optional<inspector_string> joined = Apply<inspector_string>(ampersand, &a, &b);
        ASSERT_TRUE(joined);
        EXPECT_EQ(BytesOf(*joined), c.left + c.right);
        EXPECT_EQ(length_of(*joined).Value(), c.length) << c.left << c.right;
        // the operands are unchanged
        EXPECT_EQ(BytesOf(a), c.left);
        EXPECT_EQ(BytesOf(b), c.right);
    }
    // longer than a short inline body
    const std::string longText(200, 'q');
    EXPECT_EQ(BytesOf(Concatenate(Literal(longText), Literal(longText))), longText + longText);
}

TEST(StringCasts, CaseMappingIsFullUnicodeMapping) {
    const UnaryAccessor& upper = CastOf("string", "uppercase");
    const UnaryAccessor& lower = CastOf("string", "lowercase");
    struct Case {
        std::string text, upper, lower;
    };
    const Case cases[] = {
        {"Hello", "HELLO", "hello"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE",
         "stra\xC3\x9F"
         "e"},
        {"\xC3\x80"
         "b",
         "\xC3\x80"
         "B",
         "\xC3\xA0"
         "b"},
        {"", "", ""},
        {"123 !", "123 !", "123 !"},
    };
    for (const Case& c : cases) {
        const inspector_string text = Literal(c.text);
        EXPECT_EQ(BytesOf(Apply<inspector_string>(upper, &text)), c.upper) << c.text;
        EXPECT_EQ(BytesOf(Apply<inspector_string>(lower, &text)), c.lower) << c.text;
    }
    EXPECT_EQ(length_of(AsUppercase(Literal("stra\xC3\x9F"
                                            "e")))
                  .Value(),
              7);
}

TEST(StringCasts, TheStringCastAndPropertyCopy) {
    // A view rather than a plain literal, so that a copy of the whole body would show up as
    // "xabcx".
    const inspector_string text = View("xabcx", 1, 4);
    EXPECT_EQ(BytesOf(Apply<inspector_string>(CastOf("string", "string"), &text)), "abc");
    // As a world property, "string" takes the text as its index and has no object.
    EXPECT_EQ(BytesOf(Get<inspector_string>(PropertyOf("", "string", "string"), &text, nullptr)),
              "abc");
}

TEST(StringType, FingerprintsTheViewsBytesWhateverTheBody) {
    const GuardType& type = TypeNamed("string");
    EXPECT_EQ(&type, Registry().StringType());
    // The function is called below, so a null one has to end the test here.
    ASSERT_NE(type.Fingerprint(), nullptr);
    const inspector_string view = View("xabcx", 1, 4);
    const inspector_string plain = Literal("abc");
    const inspector_string other = Literal("abd");
    // One accumulator for each text, since a sum covers everything fed into it so far.
    Fingerprinter ofView, ofPlain, ofOther, ofBytes;
    type.Fingerprint()(ofView, &view);
    type.Fingerprint()(ofPlain, &plain);
    type.Fingerprint()(ofOther, &other);
    // The reference sum takes just the three bytes. Matching it means that neither the surrounding
    // body nor anything extra, such as a length, enters a string's fingerprint.
    ofBytes.Accumulate(ConstData("abc"));
    EXPECT_EQ(ofView.Sum(), ofBytes.Sum());
    EXPECT_EQ(ofPlain.Sum(), ofBytes.Sum());
    EXPECT_NE(ofOther.Sum(), ofBytes.Sum());
}
