// The default crypto error queue over the real crypto library, when it is installed: errors the
// library raises are seen, taken off in order and named in the caller's storage, on each thread
// separately.
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/errorfamily/UnixCryptoErrorQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

class CryptoErrorQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!queue.IsAvailable()) GTEST_SKIP() << "libcrypto.so.3 is not installed";
        ClearErrors();
    }
    void TearDown() override { ClearErrors(); }

    // Makes the library queue at least one error: opening a file that does not exist.
    void RaiseAnError() {
        EXPECT_EQ(Crypto().BIO_new_file("/nonexistent/zel/crypto-test", "r"), nullptr);
    }
    void ClearErrors() {
        while (queue.GetError() != 0) {
        }
    }

    UnixPlatform::LoadedCryptoErrorQueue queue;
};

TEST_F(CryptoErrorQueueTest, PeekLeavesTheErrorAndGetTakesItOff) {
    EXPECT_EQ(queue.PeekError(), 0u);
    RaiseAnError();
    const std::uint32_t first = queue.PeekError();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(queue.PeekError(), first);
    EXPECT_EQ(queue.GetError(), first);
    while (queue.GetError() != 0) {
    }
    EXPECT_EQ(queue.PeekError(), 0u);
}

TEST_F(CryptoErrorQueueTest, ErrorTextsAreTheLibrarysAndMadePerCall) {
    RaiseAnError();
    const std::uint32_t code = queue.GetError();
    const std::string text = queue.ErrorString(code);
    EXPECT_EQ(text.rfind("error:", 0), 0u) << text;
    EXPECT_NE(queue.ErrorString(code + 1), text);
    EXPECT_EQ(queue.ErrorString(code), text);
}

TEST_F(CryptoErrorQueueTest, EachThreadReadsItsOwnQueue) {
    RaiseAnError();
    std::uint32_t seenOnWorker = 1;
    std::thread worker([&] { seenOnWorker = queue.PeekError(); });
    worker.join();
    EXPECT_EQ(seenOnWorker, 0u);
    EXPECT_NE(queue.PeekError(), 0u);
}

TEST(LoadedCryptoErrorQueueTest, AMissingLibraryIsReportedNotFatal) {
    UnixPlatform::LoadedCryptoErrorQueue queue("libzel-no-such-library.so.1");
    EXPECT_FALSE(queue.IsAvailable());
    EXPECT_EQ(queue.PeekError(), 0u);
    EXPECT_EQ(queue.GetError(), 0u);
    EXPECT_NE(queue.ErrorString(1).find("crypto library unavailable"), std::string::npos);
}

} // namespace
