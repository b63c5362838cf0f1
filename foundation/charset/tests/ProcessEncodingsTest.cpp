// The process-wide encoding labels: their start-up values and what InitializeEncoding makes of
// good, aliased and unknown names. The start-up test must run before any InitializeEncoding of
// this process.
#include "foundation/charset/ProcessEncodings.h"

#include "foundation/charset/CharacterSetNames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <string>

namespace {

// GoogleTest runs the tests of a suite in definition order unless told to shuffle, so this one has
// to stay first.
TEST(ProcessEncodingsTest, StartUpValues) {
    EXPECT_EQ(GetZQVEncodingName(), "US-ASCII");
    EXPECT_EQ(GetLocalEncodingName(), "US-ASCII");
    EXPECT_EQ(GetUTF8EncodingName(), "UTF-8");
    EXPECT_TRUE(GetZQVNamedTextEncoding() == IANANamedTextEncoding("us-ascii"));
    EXPECT_TRUE(GetUTF8Encoding() == IANANamedTextEncoding("utf-8"));
}

TEST(ProcessEncodingsTest, InitializeTakesTheStandardNameOfTheSet) {
    // An alias goes in and the standard name comes out; the encoding object still equals one built
    // from another alias.
    InitializeEncoding("latin1", false);
    EXPECT_EQ(GetZQVEncodingName(), "ISO_8859-1:1987");
    EXPECT_TRUE(GetZQVNamedTextEncoding() == IANANamedTextEncoding("ISO-8859-1"));
    EXPECT_EQ(GetLocalEncodingName(), GetDefaultCharacterSetName());
    EXPECT_EQ(GetUTF8EncodingName(), "UTF-8");
}

TEST(ProcessEncodingsTest, UnknownOrEmptyNameFallsBackToTheDefaultSet) {
    InitializeEncoding("no-such-charset", false);
    EXPECT_EQ(GetZQVEncodingName(), GetDefaultCharacterSetName());
    // The empty name takes the same result by a different route: it asks for the default converter
    // directly.
    InitializeEncoding("", false);
    EXPECT_EQ(GetZQVEncodingName(), GetDefaultCharacterSetName());
}

// Probes with a separate locale object, so the locale of the process stays untouched.
bool LocaleExists(const char* name) {
    const locale_t probe = newlocale(LC_ALL_MASK, name, nullptr);
    if (probe == nullptr) return false;
    freelocale(probe);
    return true;
}

TEST(ProcessEncodingsTest, OverrideMakesTheLocalSetUTF8WhenTheLocaleExists) {
    // Copied into a string because later setlocale calls may overwrite the storage behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    InitializeEncoding("windows-1252", false);
    const std::string withoutOverride = GetLocalEncodingName();
    InitializeEncoding("windows-1252", true);
    // InitializeEncoding may have changed the process locale, so it is put back before the checks.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(GetZQVEncodingName(), "windows-1252");
    // Machines without the locale must keep the label they had without the override.
    EXPECT_EQ(GetLocalEncodingName(), LocaleExists("en_US.UTF-8") ? "utf-8" : withoutOverride);
}

} // namespace
