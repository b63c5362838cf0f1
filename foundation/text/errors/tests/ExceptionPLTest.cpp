// ExceptionPL: the message in UTF-8 and in the local code page, the class name for an empty
// message or one the code page cannot hold, and conversion of local text on construction.
#include "foundation/text/errors/ExceptionPL.h"

#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Storage {
class Unreadable : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
} // namespace Storage

namespace {

// A subclass whose text is not its stored message; what() must go through the virtual uwhat.
class Relabelled : public ExceptionPL {
public:
    Relabelled() : ExceptionPL(U8("stored")) {}
    UStringRef<UTF8> uwhat() const noexcept override { return U8("relabelled \xC3\xA9"); }
};

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

const char* const accented = "caf\xC3\xA9";           // "café"
const char* const chinese = "disk \xE4\xB8\xAD full"; // U+4E2D, in no single-byte code page

} // namespace

class ExceptionPLInUTF8 : public testing::Test {
protected:
    void SetUp() override {
        if (!locale_.Active()) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    }
    Testing::ScopedLocale locale_{"C.UTF-8"};
};

TEST_F(ExceptionPLInUTF8, EmptyMessageReportsTheDynamicClassName) {
    struct Case {
        std::shared_ptr<ExceptionPL> exception;
        const char* name;
    };
    const Case cases[] = {
        {std::make_shared<ExceptionPL>(UStringRef<UTF8>()), "ExceptionPL"},
        {std::make_shared<ExceptionPL>(""), "ExceptionPL"},
        {std::make_shared<ExceptionPL>(static_cast<const char*>(nullptr)), "ExceptionPL"},
        {std::make_shared<Storage::Unreadable>(std::string()), "Storage::Unreadable"},
        {std::make_shared<Storage::Unreadable>(""), "Storage::Unreadable"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.exception->what(), c.name);
        EXPECT_EQ(Text(c.exception->uwhat()), c.name);
    }
}

TEST_F(ExceptionPLInUTF8, MessageFromEveryConstructorComesBackFromWhatAndUwhat) {
    const std::string message = accented;
    const ExceptionPL fromUTF8(EncodingCast<UStringRef<UTF8>>(message));
    const ExceptionPL fromChars(message.c_str());
    const ExceptionPL fromString(message);
    for (const ExceptionPL* e : {&fromUTF8, &fromChars, &fromString}) {
        EXPECT_EQ(Text(e->uwhat()), message);
        EXPECT_EQ(std::string(e->what()), message);
    }
}

TEST_F(ExceptionPLInUTF8, WhatConvertsTheOverriddenUwhat) {
    const Relabelled relabelled;
    EXPECT_STREQ(relabelled.what(), "relabelled \xC3\xA9");
}

TEST_F(ExceptionPLInUTF8, CopiesHaveTheMessageAndTheirOwnCache) {
    auto original = std::make_unique<Storage::Unreadable>(U8("first"));
    const char* originalText = original->what();
    Storage::Unreadable copy(*original);
    EXPECT_STREQ(copy.what(), "first");
    Storage::Unreadable assigned(U8("second"));
    const char* assignedText = assigned.what();
    assigned = *original;
    // The text handed out before the assignment stays readable until the next what().
    EXPECT_STREQ(assignedText, "second");
    EXPECT_STREQ(originalText, "first");
    original.reset();
    EXPECT_STREQ(copy.what(), "first");
    EXPECT_STREQ(assigned.what(), "first");
}

TEST(ExceptionPLInCLocale, WhatGivesTheClassNameWhenTheCodePageCannotHoldTheMessage) {
    const Testing::ScopedLocale utf8("C.UTF-8");
    if (!utf8.Active()) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    const ExceptionPL plain(EncodingCast<UStringRef<UTF8>>(chinese));
    const Storage::Unreadable derived(EncodingCast<UStringRef<UTF8>>(accented));
    const char* earlier = plain.what();
    ASSERT_STREQ(earlier, chinese);

    const Testing::ScopedLocale c("C");
    ASSERT_TRUE(c.Active());
    EXPECT_STREQ(plain.what(), "ExceptionPL");
    EXPECT_STREQ(derived.what(), "Storage::Unreadable");
    // The cache keeps what it held, and uwhat still has the message.
    EXPECT_STREQ(earlier, chinese);
    EXPECT_EQ(Text(plain.uwhat()), chinese);
}

TEST(ExceptionPLInCLocale, AsciiMessagesPassAndInvalidLocalTextIsRefused) {
    const Testing::ScopedLocale c("C");
    ASSERT_TRUE(c.Active());
    const ExceptionPL ascii("disk full");
    EXPECT_STREQ(ascii.what(), "disk full");
    EXPECT_THROW(ExceptionPL("caf\xE9"), UnixPlatform::MultiByteToWideConvertError);
    EXPECT_THROW(ExceptionPL(std::string("caf\xC3\xA9")),
                 UnixPlatform::MultiByteToWideConvertError);
}
