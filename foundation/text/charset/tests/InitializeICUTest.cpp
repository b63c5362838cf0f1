// ICU start-up and the choice of the LC_CTYPE locale.
#include "foundation/text/charset/InitializeICU.h"

#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The tests fix environment variables with ScopedEnvironment, then check what
// ChooseCTypeLocaleName makes of a locale name. A real name comes back as it is. For "C", "POSIX"
// or an empty name, LC_CTYPE is tried before LANG, and "en" is the last resort. The final test
// runs InitializeICU itself and looks at its result and at the C library's locale.
TEST(InitializeICUTest, RealLocaleNamesAreKept) {
    Testing::ScopedEnvironment env("LC_CTYPE", "de_DE.UTF-8");
    EXPECT_EQ(ChooseCTypeLocaleName("C.UTF-8"), "C.UTF-8");
    EXPECT_EQ(ChooseCTypeLocaleName("en_US.ISO-8859-1"), "en_US.ISO-8859-1");
}

TEST(InitializeICUTest, PlaceholderNamesFallBackToTheEnvironment) {
    Testing::ScopedEnvironment env;
    env.Set("LC_CTYPE", "ja_JP.eucJP");
    env.Set("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(ChooseCTypeLocaleName("C"), "ja_JP.eucJP");
    EXPECT_EQ(ChooseCTypeLocaleName("POSIX"), "ja_JP.eucJP");
    EXPECT_EQ(ChooseCTypeLocaleName(""), "ja_JP.eucJP");

    // A placeholder in the variable counts as no name, so the search moves on to LANG just as it
    // does when LC_CTYPE is unset.
    env.Set("LC_CTYPE", "POSIX");
    EXPECT_EQ(ChooseCTypeLocaleName("C"), "fr_FR.UTF-8");
    env.Unset("LC_CTYPE");
    EXPECT_EQ(ChooseCTypeLocaleName("C"), "fr_FR.UTF-8");
}

TEST(InitializeICUTest, NoUsableNameGivesEn) {
    Testing::ScopedEnvironment env;
    env.Set("LC_CTYPE", "C");
    env.Set("LANG", "POSIX");
    EXPECT_EQ(ChooseCTypeLocaleName("C"), "en");
    env.Unset("LC_CTYPE");
    env.Unset("LANG");
    EXPECT_EQ(ChooseCTypeLocaleName("POSIX"), "en");
}

TEST(InitializeICUTest, StartsIcuAndReportsUInit) {
    // The test environment pins LC_ALL=C.UTF-8, which is a real locale.
    Testing::ScopedEnvironment env("LC_ALL", "C.UTF-8");
    ICUResult result = InitializeICU();
    EXPECT_TRUE(result.IsSuccess()) << result.what();
    EXPECT_EQ(result.Context(), "u_init");
    // A null locale argument only queries the current setting.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
}

} // namespace
