// The {name} formatter: binding values to a key's placeholders, rendering the effective format,
// the predefined names, overrides that reorder or drop placeholders, and the errors of malformed
// format strings.
#include "foundation/text/format/FormatErrors.h"
#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatPlusArguments.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}
std::string Text(const AutoUString<UTF8>& text) {
    return EncodingCast<std::string>(text.Ref());
}

// Formats `format` (no override) with the values bound through the array form, which takes any
// number of values; returns the text.
std::string Render(const std::string& key, const std::string& effective,
                   const std::vector<std::string>& values) {
    std::vector<UStringRef<UTF8>> views;
    for (const std::string& value : values)
        views.push_back(View(value));
    std::vector<FormatParameterBinding> bindings(views.size());
    MakeFormatParameterBindings(View(key), views, bindings);
    const std::span<const FormatParameterBinding> bound(bindings);
    return Text(MakeUString(FormattedStringIterator(UFormatIterator(View(effective)), bound),
                            FormattedStringIterator(UFormatIterator::End(View(effective)), bound)));
}

std::string Render(const std::string& format, const std::vector<std::string>& values) {
    return Render(format, format, values);
}

TEST(Formatter, BindsValuesInTheOrderOfTheKey) {
    const std::string format = "{date} {time} {time_zone}";
    const auto call = UFormat(View(format), View(format));
    EXPECT_EQ(Text(MakeUString(call + U8("Mon, 01 Jan 2024") + U8("10:00:00") + U8("+0000"))),
              "Mon, 01 Jan 2024 10:00:00 +0000");
    EXPECT_THROW(MakeUString(call + U8("d") + U8("t")), TooManyFormatArguments);
    EXPECT_THROW(MakeUString(call + U8("d") + U8("t") + U8("z") + U8("extra")),
                 TooFewFormatArguments);
}

TEST(Formatter, TextWithoutPlaceholdersComesBackUnchanged) {
    EXPECT_EQ(Text(MakeUString(UFixedFormat("no placeholders } here"))), "no placeholders } here");
    EXPECT_EQ(Text(MakeUString(UFixedFormat(""))), "");
    EXPECT_THROW(MakeUString(UFixedFormat("{count} files")), TooManyFormatArguments);
}

TEST(Formatter, PredefinedNamesGiveTheirCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{_obrace}", "{"}, {"{_cbrace}", "}"}, {"{_tab}", "\t"},
        {"{_cr}", "\r"},    {"{_lf}", "\n"},    {"{_crlf}", "\r\n"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(Render(format, {}), expected) << format;
    // Reserved names consume no value, whatever their place among the arguments.
    EXPECT_EQ(Render("{_obrace}{a}{_cbrace}{_tab}{b}{_crlf}", {"1", "2"}), "{1}\t2\r\n");
}

enum class Outcome { Rendered, BadFormat, Improper, Undefined, TooMany, TooFew };

Outcome Classify(const std::string& key, const std::string& effective,
                 const std::vector<std::string>& values) {
    try {
        Render(key, effective, values);
        return Outcome::Rendered;
    } catch (const BadFormatStringError&) {
        return Outcome::BadFormat;
    } catch (const ImproperFormatVariableName&) {
        return Outcome::Improper;
    } catch (const UndefinedFormatVariable&) {
        return Outcome::Undefined;
    } catch (const TooManyFormatArguments&) {
        return Outcome::TooMany;
    } catch (const TooFewFormatArguments&) {
        return Outcome::TooFew;
    }
}

struct MalformedCase {
    std::string key;
    std::string effective; // empty: the key itself
    std::vector<std::string> values;
    Outcome outcome;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << '"' << c.key << "\" as \"" << c.effective << "\" with " << c.values.size();
}

class MalformedFormats : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFormats, RaiseTheirError) {
    const MalformedCase& c = GetParam();
    EXPECT_EQ(Classify(c.key, c.effective.empty() ? c.key : c.effective, c.values), c.outcome)
        << "key \"" << c.key << "\", effective \"" << c.effective << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedFormats,
                         ::testing::Values(
                             // Unterminated placeholders, anywhere in the key.
                             MalformedCase{"{", "", {}, Outcome::BadFormat},
                             MalformedCase{"abc {name", "", {"v"}, Outcome::BadFormat},
                             MalformedCase{"{name} {", "", {"v"}, Outcome::BadFormat},
                             MalformedCase{"{_obrace", "", {}, Outcome::BadFormat},
                             MalformedCase{"} {", "", {}, Outcome::BadFormat},
                             // Empty and improper names.
                             MalformedCase{"{}", "", {}, Outcome::Improper},
                             MalformedCase{"x {} y", "", {"v"}, Outcome::Improper},
                             MalformedCase{"{a-b}", "", {"v"}, Outcome::Improper},
                             MalformedCase{"{a b}", "", {"v"}, Outcome::Improper},
                             MalformedCase{"{a\xC3\xA9}", "", {"v"}, Outcome::Improper},
                             // Reserved names other than the six.
                             MalformedCase{"{_}", "", {}, Outcome::Undefined},
                             MalformedCase{"{_space}", "", {}, Outcome::Undefined},
                             MalformedCase{"{_OBRACE}", "", {}, Outcome::Undefined},
                             // Argument counts.
                             MalformedCase{"{a} {b}", "", {"1"}, Outcome::TooMany},
                             MalformedCase{"{a} {b}", "", {"1", "2", "3"}, Outcome::TooFew},
                             MalformedCase{"plain", "", {"1"}, Outcome::TooFew},
                             // Errors of the key come first, in segment order.
                             MalformedCase{"{} {", "", {}, Outcome::Improper},
                             MalformedCase{"{a-b} {}", "", {"v"}, Outcome::Improper},
                             MalformedCase{"{a} {b}", "{", {"1"}, Outcome::TooMany},
                             // Errors of the effective format, once the key is sound.
                             MalformedCase{"{a}", "{a", {"1"}, Outcome::BadFormat},
                             MalformedCase{"{a}", "{}", {"1"}, Outcome::Improper},
                             MalformedCase{"{a}", "{b}", {"1"}, Outcome::Undefined},
                             MalformedCase{"{a}", "{_nope}", {"1"}, Outcome::Undefined},
                             // Names of the effective format are not checked, only looked up.
                             MalformedCase{"{a}", "{a-b}", {"1"}, Outcome::Undefined},
                             // Sound formats.
                             MalformedCase{"{time_zone}", "", {"v"}, Outcome::Rendered},
                             MalformedCase{"{{a}", "", {"v"}, Outcome::Rendered},
                             MalformedCase{"{-a}", "", {"v"}, Outcome::Rendered},
                             MalformedCase{"}}", "", {}, Outcome::Rendered}));

TEST(Formatter, ANameUsedTwiceRendersItsLowestValueEverywhere) {
    EXPECT_EQ(Render("{x}-{x}", {"b", "a"}), "a-a");
    EXPECT_EQ(Render("{x}-{y}-{x}", {"b", "c", "ab"}), "ab-c-ab");
}

TEST(Formatter, ValuesAreCopiedAsTheyStand) {
    EXPECT_EQ(Render("[{a}][{b}]", {"", "{b} \xE2\x82\xAC"}), "[][{b} \xE2\x82\xAC]");
    EXPECT_EQ(Render("{{a}", {"v"}), "v");
}

TEST(Formatter, EffectiveFormatMayReorderRepeatOrDropPlaceholders) {
    EXPECT_EQ(Render("{first} then {second}", "{second} before {first}", {"1", "2"}), "2 before 1");
    EXPECT_EQ(Render("{first} then {second}", "{first}{first}", {"1", "2"}), "11");
    EXPECT_EQ(Render("{first} then {second}", "nothing", {"1", "2"}), "nothing");
}

TEST(Formatter, UFormatRendersTheContextsOverride) {
    const std::string key = "{count} files in {folder}";
    const std::string overrides = key + "\t{folder}: {count}\n";
    const FormatOverrideSet set(View(overrides), U8("test"));
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    EXPECT_EQ(Text(MakeUString(UFormat(View(key), View(key), context) + U8("3") + U8("/tmp"))),
              "/tmp: 3");
    // Without the context, the default wording.
    EXPECT_EQ(Text(MakeUString(UFormat(View(key), View(key)) + U8("3") + U8("/tmp"))),
              "3 files in /tmp");
}

TEST(Formatter, UFixedFormatIgnoresTheGlobalContext) {
    const std::string overrides = "fixed {a}\treplaced {a}";
    const FormatOverrideSet set(View(overrides), U8("test"));
    const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
    EXPECT_EQ(Text(MakeUString(UFixedFormat("fixed {a}") + U8("1"))), "fixed 1");
    EXPECT_EQ(Text(MakeUString(UFormat(U8("fixed {a}"), U8("fixed {a}")) + U8("1"))), "replaced 1");
}

template <class Call>
concept CanAttachValue = requires(Call call, UStringRef<UTF8> value) {
    call + value;
};

TEST(Formatter, AtMostEightValuesAttachToOneCall) {
    const auto call = UFixedFormat("{a}{b}{c}{d}{e}{f}{g}{h}") + U8("1") + U8("2") + U8("3") +
                      U8("4") + U8("5") + U8("6") + U8("7") + U8("8");
    EXPECT_EQ(Text(MakeUString(call)), "12345678");
    static_assert(CanAttachValue<FormatPlusArguments<7>>);
    static_assert(!CanAttachValue<FormatPlusArguments<8>>);
}

TEST(Formatter, ArrayBindingTakesAnyNumberOfValues) {
    std::vector<std::string> values;
    std::string format;
    for (char name = 'a'; name <= 'l'; ++name) {
        format += std::string("{") + name + "}.";
        values.push_back(std::string(1, static_cast<char>(name - 'a' + 'A')));
    }
    EXPECT_EQ(Render(format, values), "A.B.C.D.E.F.G.H.I.J.K.L.");
}

TEST(Formatter, FailedBindingLeavesTheBindingsUntouched) {
    const std::array<UStringRef<UTF8>, 2> values = {U8("1"), U8("2")};
    std::array<FormatParameterBinding, 2> bindings = {
        {{U8("keep"), U8("this")}, {U8("and"), U8("this")}}};
    EXPECT_THROW(MakeFormatParameterBindings(U8("{x} {y} {z}"), values, bindings),
                 TooManyFormatArguments);
    EXPECT_THROW(MakeFormatParameterBindings(U8("{x} {}"), values, bindings),
                 ImproperFormatVariableName);
    EXPECT_EQ(EncodingCast<std::string>(bindings[0].first), "keep");
    EXPECT_EQ(EncodingCast<std::string>(bindings[1].first), "and");
    std::array<FormatParameterBinding, 1> tooSmall;
    EXPECT_THROW(MakeFormatParameterBindings(U8("{x} {y}"), values, tooSmall), DataOverflow);
}

TEST(Formatter, BindingsAreSortedByNameThenValue) {
    const std::array<UStringRef<UTF8>, 4> values = {U8("z"), U8("y"), U8("2"), U8("1")};
    std::array<FormatParameterBinding, 4> bindings;
    MakeFormatParameterBindings(U8("{b}{ab}{a}{a}"), values, bindings);
    std::vector<std::string> seen;
    for (const auto& [name, value] : bindings)
        seen.push_back(EncodingCast<std::string>(name) + "=" + EncodingCast<std::string>(value));
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "a=2", "ab=y", "b=z"}));
}

TEST(Formatter, RendersARunOfSegments) {
    const std::string format = "{a}, {b} and {c}";
    const FormattedString<3> text(View(format), View(format), {U8("1"), U8("2"), U8("3")});
    FormattedStringIterator middle = text.begin();
    ++middle;
    ++middle;
    EXPECT_EQ(Text(MakeUString(text.begin(), middle)), "1, ");
    EXPECT_EQ(Text(MakeUString(middle, text.end())), "2 and 3");
    EXPECT_EQ(Text(MakeUString(text)), "1, 2 and 3");
    // An end that does not lie ahead stops at the end of the text.
    EXPECT_EQ(Text(MakeUString(middle, text.begin())), "2 and 3");
}

} // namespace
