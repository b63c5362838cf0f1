// "format" from relevance text to the answer a query shows: numbered placeholders, every kind of
// argument, reserved names and the errors of patterns and argument counts, under the C and a
// UTF-8 locale and with TZ pinned to UTC.
#include "relevance/tests/PortableAnswers.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

using portableanswers::LocaleAnswers;

class FormatAnswers : public LocaleAnswers {
protected:
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
};

const std::string e = "\xC3\xA9";

TEST_P(FormatAnswers, PlaceholdersTakeTheirArguments) {
    Expect({
        {R"(format "{1}{0}" + "a" + "b")", "ba"},
        {R"(format "{0} has {1} items" + "s" + 3)", "s has 3 items"},
        {R"(format "{0}{0}" + "a")", "aa"},
        {R"(format "{01}" + "a" + "b")", "b"},
        {R"(format "{0}" + -5)", "-5"},
        {R"(format "{0}" + 0)", "0"},
        {R"(format "{0}" + "{0}")", "{0}"},
        {R"(format "{_obrace}0{_cbrace}")", "{0}"},
        {R"(format "plain")", "plain"},
        {"format \"" + e + "{0}\" + \"" + e + "\"", e + e},
        {R"(format "<{0}>" + (format "{0}" + "x"))", "<x>"},
        {R"(format "{10}" + "0" + "1" + "2" + "3" + "4" + "5" + "6" + "7" + "8" + "9" + "ten")",
         "ten"},
        {R"(format "{0}" as string)", "evaluate: InvalidFormatArgumentCount"},
    });
}

TEST_P(FormatAnswers, EveryKindOfArgumentHasItsText) {
    Expect({
        {R"(format "{0}" + ("Fri, 03 Jan 2003 10:20:30 +0000" as time))",
         "Fri, 03 Jan 2003 10:20:30"},
        {R"(format "{0}" + time_of_day "10:20:30")", "10:20:30"},
        {R"(format "{0}" + friday)", "Friday"},
        {R"(format "{0}" + ("03 Jan 2003" as date))", "Fri, 03 Jan 2003"},
        {R"(format "{0}" + 3 * day)", "3 days"},
        {R"(format "{0}" + (1 * day + 1 * second))", "1 day, 00:00:01"},
    });
}

TEST_P(FormatAnswers, BadPatternsAndCountsAreErrors) {
    Expect({
        {R"(format "{x}")", "evaluate: InvalidFormatKey"},
        {R"(format "{ 1}")", "evaluate: InvalidFormatKey"},
        {R"(format "{-1}")", "evaluate: InvalidFormatKey"},
        {R"(format "{}")", "evaluate: ImproperFormatVariableName"},
        {R"(format "{0")", "evaluate: BadFormatStringError"},
        {R"(format "{2}" + "a" + "b")", "evaluate: InvalidFormatArgumentCount"},
        {R"(format "{4294967295}")", "evaluate: InvalidFormatArgumentCount"},
        {R"(format "plain" + "a")", "evaluate: InvalidFormatArgumentCount"},
        {R"(format "{_nothing}")", "evaluate: UndefinedFormatVariable"},
        {R"(format "<{0}>" + format "{0}")", "evaluate: InvalidFormatArgumentCount"},
    });
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
