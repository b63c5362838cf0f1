// Locale names split into parts, and the system locale and language as relevance answers them,
// under "C" and "C.UTF-8".
#include "relevance/inspectors/system/Language.h"

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace Testing;

struct LocaleNameCase {
    const char* name;
    const char* language;
    const char* country;
    const char* codeset;
};

TEST(LanguageParts, LocaleNames) {
    const LocaleNameCase cases[] = {
        {"de_DE.ISO8859-15@euro", "de", "DE", "ISO8859-15"},
        {"de_DE@euro", "de", "DE", ""},
        {"fr.UTF-8", "fr", "", "UTF-8"},
        {"C", "", "", ""},
        {"", "", "", ""},
        {"POSIX", "PO", "", ""},
        {"deu_DE", "de", "", ""},
        {"en_US", "en", "US", ""},
        {"en_US.", "en", "US", ""},
        {"ja", "ja", "", ""},
    };
    for (const LocaleNameCase& c : cases) {
        const language value(c.name);
        EXPECT_EQ(value.Language(), c.language) << c.name;
        EXPECT_EQ(value.Country(), c.country) << c.name;
        EXPECT_EQ(value.Codeset(), c.codeset) << c.name;
        EXPECT_EQ(value.Text(), c.name);
        const language copy = value;
        EXPECT_EQ(copy.Codeset(), c.codeset) << c.name;
    }
}

std::uint32_t LanguageFingerprint(const char* name) {
    Fingerprinter fingerprinter;
    fingerprinter << language(name);
    return fingerprinter.Sum();
}

TEST(LanguageParts, ModifierTakesNoPartInTheFingerprint) {
    EXPECT_EQ(LanguageFingerprint("de_DE.UTF-8@euro"), LanguageFingerprint("de_DE.UTF-8@other"));
    EXPECT_NE(LanguageFingerprint("de_DE.UTF-8"), LanguageFingerprint("de_AT.UTF-8"));
}

class LanguageAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        variables.Unset("LANG");
        variables.Unset("LC_CTYPE");
        ForgetSystemLocaleForTesting();
    }
    void TearDown() override { ForgetSystemLocaleForTesting(); }
    // Evaluates with the C library naming the character-type locale `name`.
    std::string AnswerUnder(const char* name, const std::string& relevance) {
        ScopedLocale ctype(LC_CTYPE);
        if (!ctype.Use(name)) return "locale not installed";
        ForgetSystemLocaleForTesting();
        const std::string answer = RelevanceAnswer(relevance);
        return answer;
    }

    ScopedLocale locale;
    ScopedEnvironment variables;
};

TEST_P(LanguageAnswers, OneByteLocaleFallsBackToLang) {
    variables.Set("LANG", "de_DE@euro");
    const std::string parts =
        "(primary language of it as string, primary country of it, exists primary codeset of "
        "it, platform id of it) of system locale";
    EXPECT_EQ(AnswerUnder("C", parts), "German, DE, False, de_DE@euro");
    EXPECT_EQ(RelevanceAnswer("system language"), "German (Germany)");
    // The C library's name was kept; the environment is read at every evaluation.
    variables.Set("LANG", "fr_FR");
    EXPECT_EQ(RelevanceAnswer("system language"), "French (France)");
}

TEST_P(LanguageAnswers, PosixWithoutVariablesIsEnglish) {
    EXPECT_EQ(AnswerUnder("POSIX", "system language"), "English");
    EXPECT_EQ(RelevanceAnswer("platform id of system ui language"), "en");
    variables.Set("LANG", "C");
    variables.Set("LC_CTYPE", "pt_BR.UTF-8");
    EXPECT_EQ(RelevanceAnswer("platform id of system locale"), "pt_BR.UTF-8");
    variables.Set("LANG", "posix");
    EXPECT_EQ(RelevanceAnswer("platform id of system locale"), "posix");
}

TEST_P(LanguageAnswers, UsableProcessLocaleIsReadOnce) {
    const std::string first = AnswerUnder("C.UTF-8", "platform id of system locale");
    if (first == "locale not installed") GTEST_SKIP() << "C.UTF-8 is not installed";
    EXPECT_EQ(first, "C.UTF-8");
    variables.Set("LANG", "de_DE");
    EXPECT_EQ(RelevanceAnswer("platform id of system locale"), "C.UTF-8");
    EXPECT_EQ(RelevanceAnswer("system language"), "evaluate: ArgumentDoesNotExist");
}

TEST_P(LanguageAnswers, UnknownLetterPairsComeBackUnchanged) {
    variables.Set("LANG", "qq_QQ");
    EXPECT_EQ(AnswerUnder("C", "system language"), "qq (QQ)");
    EXPECT_EQ(RelevanceAnswer("primary language of system locale as string"), "qq");
    variables.Set("LANG", "1A_QQ");
    EXPECT_EQ(RelevanceAnswer("system language"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("primary language of system locale as string"),
              "evaluate: ArgumentDoesNotExist");
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
