// Stored texts of the package cache as relevance strings under the C and a UTF-8 locale: text the
// locale decodes is kept, every byte it cannot decode stands for U+FFFD, and the result is always
// well-formed UTF-8.
#include "relevance/inspectors/svr4/PackageText.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

#define REPLACEMENT "\xEF\xBF\xBD"

std::string Bytes(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

TEST(PackageText, WhatTheLocaleCannotDecodeIsReplacedByteByByte) {
    struct Case {
        const char* stored;
        const char* inC;
        const char* inUTF8;
    };
    const Case cases[] = {
        {"", "", ""},
        {"plain ASCII\t~", "plain ASCII\t~", "plain ASCII\t~"},
        {"\xC3\xA9", REPLACEMENT REPLACEMENT, "\xC3\xA9"},
        {"a\xE9z", "a" REPLACEMENT "z", "a" REPLACEMENT "z"},
        {"\xF0\x9F\x98\x80", REPLACEMENT REPLACEMENT REPLACEMENT REPLACEMENT, "\xF0\x9F\x98\x80"},
        // a sequence cut short, at the end and inside
        {"x\xC3", "x" REPLACEMENT, "x" REPLACEMENT},
        {"\xE2\x82z", REPLACEMENT REPLACEMENT "z", nullptr},
        // an overlong form, an encoded surrogate, a lone continuation byte
        {"\xC0\xAF", REPLACEMENT REPLACEMENT, nullptr},
        {"\xED\xA0\x80", REPLACEMENT REPLACEMENT REPLACEMENT, nullptr},
        {"\x80", REPLACEMENT, REPLACEMENT},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped;
        if (!scoped.Use(locale)) {
            ADD_FAILURE() << "no locale " << locale;
            continue;
        }
        const bool utf8 = std::string(locale) == "C.UTF-8";
        for (const Case& c : cases) {
            const std::string text = Bytes(LocalText(c.stored));
            EXPECT_FALSE(ValidateEncoding(
                             UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              reinterpret_cast<const std::uint8_t*>(text.data()) +
                                                  text.size()))
                             .IsFailure())
                << locale << ": " << c.stored;
            const char* expected = utf8 ? c.inUTF8 : c.inC;
            if (expected != nullptr) {
                EXPECT_EQ(text, expected) << locale << ": " << c.stored;
            }
        }
    }
}

TEST(PackageText, AnIndexIsBroughtToTheLocalSet) {
    Testing::ScopedLocale scoped;
    ASSERT_TRUE(scoped.Use("C.UTF-8"));
    const std::string e = "\xC3\xA9";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(e.data());
    EXPECT_EQ(LocalIndex(UTF8ToInspectorString(UStringRef<UTF8>(bytes, bytes + e.size()))), e);
    EXPECT_EQ(LocalIndex(inspector_string()), "");
}

} // namespace
