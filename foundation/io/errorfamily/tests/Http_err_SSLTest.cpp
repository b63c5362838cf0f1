// The TLS error: which code it keeps, how much of the crypto error queue it consumes, and the
// message it makes, also when the crypto library is missing.
#include "foundation/io/errorfamily/Http_err_SSL.h"

#include "foundation/io/errorfamily/UnixCryptoErrorQueue.h"
#include "foundation/io/errorfamily/tests/FakeCryptoErrorQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ErrorFamilyTest;

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

class Http_err_SSLTest : public ::testing::Test {
protected:
    FakeCryptoErrorQueue queue;
    ScopedCryptoErrorQueue installed{queue};
};

TEST_F(Http_err_SSLTest, TextConstructorKeepsTheEarliestCodeAndConsumesOneError) {
    queue.codes = {0x1408F10B, 0x0A000086};
    const Http_err_SSL error(U8("handshake failed"));
    EXPECT_EQ(error.Code(), 0x1408F10Bu);
    EXPECT_EQ(Text(error.uwhat()), "handshake failed: error:336130315:fake");
    ASSERT_EQ(queue.codes.size(), 1u);
    EXPECT_EQ(queue.codes.front(), 0x0A000086u);
}

TEST_F(Http_err_SSLTest, TextConstructorWithAnEmptyQueueKeepsTheTextAlone) {
    const Http_err_SSL error(U8("handshake failed"));
    EXPECT_EQ(error.Code(), 0u);
    EXPECT_EQ(Text(error.uwhat()), "handshake failed");
}

TEST_F(Http_err_SSLTest, CodeConstructorDescribesTheCodeItWasGiven) {
    const Http_err_SSL empty(7, U8("read"));
    EXPECT_EQ(empty.Code(), 7u);
    EXPECT_EQ(Text(empty.uwhat()), "read: error:7:fake");

    // An unrelated error waiting in the queue is not what this error describes; it is taken off
    // the queue all the same, so that no later error reports it.
    queue.codes = {42, 43};
    const Http_err_SSL queued(7, U8("read"));
    EXPECT_EQ(queued.Code(), 7u);
    EXPECT_EQ(Text(queued.uwhat()), "read: error:7:fake");
    EXPECT_EQ(queue.codes, std::deque<std::uint32_t>{43});
}

TEST_F(Http_err_SSLTest, WhatGivesTheMessageBytesNulTerminatedAndCopiesKeepThem) {
    queue.codes = {5};
    const Http_err_SSL error(U8("caf\xC3\xA9"));
    const Http_err_SSL copy(error);
    for (const Http_err_SSL* e : {&error, &copy}) {
        EXPECT_STREQ(e->what(), "caf\xC3\xA9: error:5:fake");
        EXPECT_EQ(std::strlen(e->what()), e->uwhat().SizeInUnits());
        EXPECT_EQ(e->Code(), 5u);
    }
}

TEST(Http_err_SSLWithoutCryptoLibrary, ReportsTheMissingLibraryInItsMessage) {
    UnixPlatform::LoadedCryptoErrorQueue missing("libzel-no-such-crypto.so.3");
    ScopedCryptoErrorQueue installed(missing);
    EXPECT_FALSE(missing.IsAvailable());

    const Http_err_SSL plain(U8("connect"));
    EXPECT_EQ(plain.Code(), 0u);
    EXPECT_EQ(Text(plain.uwhat()), "connect");

    const Http_err_SSL coded(9, U8("connect"));
    const std::string text = Text(coded.uwhat());
    EXPECT_EQ(text.rfind("connect: crypto library unavailable (", 0), 0u) << text;
    EXPECT_NE(text.find("libzel-no-such-crypto.so.3"), std::string::npos) << text;
}

} // namespace
