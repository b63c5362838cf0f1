// The locale check once the display is open: a locale that now reads "C" or "POSIX" turns the
// program's international flag off and drops its translations; a usable one keeps both.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <clocale>

namespace {

struct Outcome {
    bool international = false;
    int drops = 0;
};

Outcome CheckIn(const char* locale, bool international) {
    const Testing::ScopedLocale scoped(locale, LC_CTYPE);
    EXPECT_TRUE(scoped.Active()) << locale;
    int drops = 0;
    XClientUI::SetInternational(international, [&drops] { ++drops; });
    XClientUI::CheckLocaleAfterDisplayOpened();
    const Outcome outcome{XClientUI::International(), drops};
    XClientUI::SetInternational(false);
    return outcome;
}

TEST(LocaleAfterDisplay, APlainLocaleDropsTheTranslationsAUsableOneKeepsThem) {
    for (const char* plain : {"C", "POSIX"}) {
        SCOPED_TRACE(plain);
        const Outcome outcome = CheckIn(plain, true);
        EXPECT_FALSE(outcome.international);
        EXPECT_EQ(outcome.drops, 1);
    }
    // Nothing to drop while translations are off.
    EXPECT_EQ(CheckIn("C", false).drops, 0);

    const Testing::ScopedLocale restore(LC_CTYPE);
    const Testing::GeneratedLocale generated("en_US", "UTF-8");
    if (!generated.Available()) GTEST_SKIP() << "localedef cannot make en_US.UTF-8";
    const Outcome kept = CheckIn(generated.Name().c_str(), true);
    EXPECT_TRUE(kept.international);
    EXPECT_EQ(kept.drops, 0);
}

} // namespace
