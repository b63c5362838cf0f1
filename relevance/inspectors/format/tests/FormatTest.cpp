// The "format" value called directly: the patterns it accepts and the count they need, the
// messages of its two errors, rendering with reserved names and numerals, and every registration
// in the global registry.
#include "relevance/inspectors/format/Format.h"
#include "foundation/text/format/FormatErrors.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corevocabulary;

namespace {

// Exercises the format value directly, without evaluating relevance text. U views a std::string as
// UTF-8, so the string must outlive the view; Rendered makes a format, appends its arguments with
// + and renders it; MessageOf catches one exception type and returns its message for comparison.
// Tables of patterns feed these helpers, and the last test looks up the registrations.
UStringRef<UTF8> U(const std::string& text) {
    return UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                            reinterpret_cast<const std::uint8_t*>(text.data() + text.size()));
}

std::string Rendered(const std::string& pattern, const std::vector<std::string>& arguments) {
    format f(U(pattern));
    // Each + returns a new format, so the result is assigned back to f; the order of the arguments
    // gives their numbers, the first one being {0}.
    for (const std::string& argument : arguments)
        f = f + UTF8ToInspectorString(U(argument));
    return BytesOf(AsString(f));
}

// The message of the exception `make` throws, which must be an E.
template <class E, class Make>
std::string MessageOf(Make make) {
    // An exception of another type is not caught here and leaves the helper, so the calling test
    // fails instead of comparing a wrong message.
    try {
        make();
    } catch (const E& e) {
        return std::string(reinterpret_cast<const char*>(e.uwhat().begin()),
                           e.uwhat().SizeInUnits());
    }
    // ADD_FAILURE records the failure but does not return, so a value must still follow.
    ADD_FAILURE() << "nothing thrown";
    return "";
}

} // namespace

TEST(Format, ThePatternFixesTheArgumentCount) {
    struct Case {
        const char* pattern;
        std::uint64_t required;
    } const cases[] = {
        {"", 0},
        {"no placeholders", 0},
        {"{0}", 1},
        {"{1}{0}", 2},
        {"{2}", 3},
        {"{0}{0}{0}", 1},
        {"{01}", 2},
        {"{_obrace}0{_cbrace}", 0},
        {"{_nothing}", 0},
        {"{10}", 11},
        {"{4294967295}", 4294967296},
        {"}{0}}", 1},
    };
    // {01} needs two arguments because the numeral counts by value, 1 + 1; a closing brace outside
    // a placeholder is ordinary text, so }{0}} needs one.
    for (const Case& c : cases)
        EXPECT_EQ(format(U(c.pattern)).Required(), c.required) << c.pattern;
}

TEST(Format, BadPlaceholdersAreRefusedWhenTheFormatIsMade) {
    // Signs, blanks, hex and letters do not make a numeral here, and 4294967296 is one more than
    // 32 bits can hold. The message must quote the key alone, without the text around it.
    for (const char* key : {"x", " 1", "1 ", "-1", "+1", "4294967296", "1x", "0x1", "\xC3\xA9"}) {
        const std::string pattern = std::string("a{") + key + "}b";
        EXPECT_EQ(MessageOf<InvalidFormatKey>([&] { format(U(pattern)); }),
                  std::string("Invalid non-numeric format key: ") + key)
            << pattern;
    }
    EXPECT_THROW(format(U("{}")), ImproperFormatVariableName);
    EXPECT_THROW(format(U("{0")), BadFormatStringError);
    EXPECT_THROW(format(U("{0}{")), BadFormatStringError);
}

TEST(Format, RendersOnlyWithTheRequiredNumberOfArguments) {
    EXPECT_EQ(Rendered("{1}{0}", {"a", "b"}), "ba");
    EXPECT_EQ(Rendered("{0}{0}", {"a"}), "aa");
    EXPECT_EQ(Rendered("plain", {}), "plain");
    EXPECT_EQ(Rendered("", {}), "");
    EXPECT_EQ(Rendered("{_obrace}0{_cbrace}", {}), "{0}");
    EXPECT_EQ(Rendered("{_tab}{_lf}{_cr}{_crlf}", {}), "\t\n\r\r\n");
    EXPECT_EQ(Rendered("{0}", {"{0}{1}"}), "{0}{1}");
    EXPECT_EQ(Rendered("{01}|{1}|{0}", {"a", "b"}), "b|b|a");
    // Eleven arguments fill the numbers 0 to 10, so {10} is the last one and is not read as {1}
    // followed by a 0.
    EXPECT_EQ(Rendered("{10}{0}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}),
              "ten0");
    EXPECT_EQ(Rendered("\xC3\xA9{0}}", {"\xC3\xA8"}), "\xC3\xA9\xC3\xA8}");
    EXPECT_THROW(Rendered("{_nothing}", {}), UndefinedFormatVariable);
    struct Case {
        const char* pattern;
        std::vector<std::string> arguments;
        const char* message;
    } const cases[] = {
        {"{2}", {"a", "b"}, "Invalid format argument count: expected 3, found 2"},
        {"plain", {"a"}, "Invalid format argument count: expected 0, found 1"},
        {"{0}", {}, "Invalid format argument count: expected 1, found 0"},
        {"{4294967295}", {}, "Invalid format argument count: expected 4294967296, found 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<InvalidFormatArgumentCount>([&] { Rendered(c.pattern, c.arguments); }),
                  c.message)
            << c.pattern;
}

TEST(Format, ArgumentsAreAddedToACopy) {
    const format empty(U("{0}"));
    const format one = empty + UTF8ToInspectorString(U("a"));
    // This argument goes past the one the pattern needs; adding it succeeds, and only AsString
    // compares 2 with 1.
    const format two = one + integer(-5);
    EXPECT_EQ(empty.Arguments().size(), 0u);
    EXPECT_EQ(BytesOf(AsString(one)), "a");
    EXPECT_EQ(two.Arguments().size(), 2u);
    EXPECT_EQ(two.Required(), 1u);
    EXPECT_THROW(AsString(two), InvalidFormatArgumentCount);
    // a format argument is rendered when it is added
    EXPECT_EQ(BytesOf(AsString(format(U("<{0}>")) + one)), "<a>");
    // The right side is rendered first and has no argument for its {0}, so the error is its own
    // and not that of the outer format.
    EXPECT_THROW(format(U("<{0}>")) + empty, InvalidFormatArgumentCount);
}

TEST(FormatVocabulary, EveryRegistrationIsThere) {
    EXPECT_EQ(TypeNamed("format").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("format").Fingerprint(), nullptr);
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({{"", "format", "formats", "string", "format", parameters}});
    ExpectCasts({{"format", "string", "string", parameters}});
    // One round for each operator+ overload; a further overload needs its right type added here to
    // be covered.
    for (const char* right : {"string", "integer", "time interval", "time", "time of day",
                              "day of week", "date", "format"})
        ExpectOperator({BinaryOperatorID::plus, "format", right, "format", parameters});
}
