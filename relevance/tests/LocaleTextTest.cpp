// Text that goes through the local character set, answered as a service started without LANG
// answers it (the C locale, whose character set is ASCII) and as one started in a UTF-8 locale:
// hexadecimal strings, versions and site version lists. Each case runs under both.
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <tuple>

namespace {

struct LocaleCase {
    const char* text;
    const char* inC;    // the answer under LC_ALL=C
    const char* inUTF8; // the answer under LC_ALL=C.UTF-8
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.text;
}

// The replacement character U+FFFD, which stands for bytes the local set cannot decode.
#define REPLACEMENT "\xEF\xBF\xBD"

const LocaleCase cases[] = {
    // Decoded bytes are local text; what ASCII cannot hold is replaced, not refused.
    {"hexadecimal string \"c3a9\"", REPLACEMENT REPLACEMENT, "\xC3\xA9"},
    {"hexadecimal string \"41c3a942\"", "A" REPLACEMENT REPLACEMENT "B",
     "A\xC3\xA9"
     "B"},
    // A version keeps the UTF-8 text it was made from.
    {"version \"1.2\xC3\xA9\"", "1.2\xC3\xA9", "1.2\xC3\xA9"},
    {"version \"1.2\xC3\xA9\" as string", "1.2\xC3\xA9", "1.2\xC3\xA9"},
    {"\"1.2\xC3\xA9\" as version", "1.2\xC3\xA9", "1.2\xC3\xA9"},
    {"unique values of (version \"\xC3\xA9\"; version \"1\")", "1; \xC3\xA9", "1; \xC3\xA9"},
    {"version \"\xC3\xA9\" = \"\xC3\xA9\"", "True", "True"},
    // A site version list ends at the first byte that is no digit, comma or white space.
    {"site version list \"1,2\xC3\xA9,3\"", "1,2", "1,2"},
    {"\"\xC3\xA9"
     "5\" as site version list as string = \"\"",
     "True", "True"},
};

// The locale in force, with the local character set taken from it as at start-up; both are put
// back afterwards.
class LocaleText : public testing::TestWithParam<std::tuple<LocaleCase, const char*>> {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;
    void SetUp() override {
        if (!locale.Use(Locale())) GTEST_SKIP() << "no locale " << Locale();
        InitializeEncoding("", false);
    }
    void TearDown() override {
        locale.Use(previous.c_str());
        InitializeEncoding("", false);
    }

    const char* Locale() const { return std::get<1>(GetParam()); }

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    Testing::ScopedLocale locale;
};

TEST_P(LocaleText, GivesTheSameTextInEveryLocale) {
    const LocaleCase& c = std::get<0>(GetParam());
    const bool utf8 = std::string(Locale()) != "C";
    EXPECT_EQ(RelevanceAnswer(c.text), utf8 ? c.inUTF8 : c.inC) << c.text;
}

INSTANTIATE_TEST_SUITE_P(HexadecimalAndVersions, LocaleText,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values("C", "C.UTF-8")));

} // namespace
