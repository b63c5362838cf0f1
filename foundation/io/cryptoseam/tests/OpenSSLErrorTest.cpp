// The text of crypto-library failures: the thread's queued reasons, oldest first, then the class
// name; the class name alone for an empty queue; a placeholder text for a code without reason;
// made once and kept by copies.
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

namespace {

// An error queue scripted by the test, for a table whose ERR functions read it.
std::deque<unsigned long> scriptedQueue;

CryptoFunctions ScriptedErrorQueue() {
    CryptoFunctions functions = Crypto();
    functions.ERR_get_error = []() -> unsigned long {
        if (scriptedQueue.empty()) return 0;
        const unsigned long code = scriptedQueue.front();
        scriptedQueue.pop_front();
        return code;
    };
    functions.ERR_reason_error_string = [](unsigned long code) -> const char* {
        switch (code) {
        case 1:
            return "first reason";
        case 2:
            return "second reason";
        case 3:
            return "third reason";
        default:
            return nullptr;
        }
    };
    return functions;
}

TEST(OpenSSLErrorTest, EmptyQueueGivesTheClassName) {
    ScopedCryptoBinding binding(ScriptedErrorQueue());
    scriptedQueue.clear();
    EXPECT_STREQ(RAND_bytesFailed().what(), "RAND_bytesFailed");
}

TEST(OpenSSLErrorTest, QueuedReasonsComeOldestFirstAndEmptyTheQueue) {
    ScopedCryptoBinding binding(ScriptedErrorQueue());
    scriptedQueue = {1, 2, 3};
    const NewBIOFailed error;
    EXPECT_STREQ(error.what(), "first reason; second reason; third reason (NewBIOFailed)");
    EXPECT_TRUE(scriptedQueue.empty());
    // Made once: codes queued later are left for the next failure.
    scriptedQueue = {1};
    EXPECT_STREQ(error.what(), "first reason; second reason; third reason (NewBIOFailed)");
    EXPECT_EQ(scriptedQueue.size(), 1u);
    const UStringRef<UTF8> text = error.uwhat();
    EXPECT_EQ(std::string(text.begin(), text.end()), error.what());
}

TEST(OpenSSLErrorTest, CodeWithoutReasonTextIsNamedByNumber) {
    ScopedCryptoBinding binding(ScriptedErrorQueue());
    scriptedQueue = {77, 1};
    EXPECT_STREQ(BIOWriteFailed().what(),
                 "Error reason string is null, code = 77.\n; first reason (BIOWriteFailed)");
}

TEST(OpenSSLErrorTest, TheReasonTextOfOneCode) {
    ScopedCryptoBinding binding(ScriptedErrorQueue());
    EXPECT_EQ(reasonErrorString(2), "second reason");
    EXPECT_EQ(reasonErrorString(123), "Error reason string is null, code = 123.\n");
}

TEST(OpenSSLErrorTest, TheReasonsAreThoseQueuedWhenTheErrorWasRaised) {
    ScopedCryptoBinding binding(ScriptedErrorQueue());
    scriptedQueue = {2};
    const FlushBIOFailed original;
    EXPECT_TRUE(scriptedQueue.empty());
    // Errors of later calls are queued before the first one is read.
    scriptedQueue = {3};
    const FlushBIOFailed early(original);
    EXPECT_STREQ(original.what(), "second reason (FlushBIOFailed)");
    const FlushBIOFailed late(original);
    EXPECT_STREQ(late.what(), "second reason (FlushBIOFailed)");
    EXPECT_STREQ(early.what(), "second reason (FlushBIOFailed)");
    std::string elsewhere;
    const FlushBIOFailed travelling(original);
    std::thread([&] { elsewhere = travelling.what(); }).join();
    EXPECT_EQ(elsewhere, "second reason (FlushBIOFailed)");
    EXPECT_EQ(scriptedQueue, std::deque<unsigned long>{3});
}

TEST(OpenSSLErrorTest, RealLibraryFailureCarriesItsReasons) {
    // Opening a missing file queues the library's reasons for it.
    BIO* bio = Crypto().BIO_new_file("/nonexistent-folder/file", "r");
    ASSERT_EQ(bio, nullptr);
    const std::string text = BIO_read_filenameFailed().what();
    EXPECT_GT(text.size(), std::string(" (BIO_read_filenameFailed)").size());
    EXPECT_TRUE(text.ends_with(" (BIO_read_filenameFailed)")) << text;
    EXPECT_STREQ(BIO_read_filenameFailed().what(), "BIO_read_filenameFailed");
}

TEST(OpenSSLErrorTest, ReasonsQueuedByTheLibraryNameTheFailingOperation) {
    const CryptoFunctions& crypto = Crypto();
    crypto.ERR_clear_error();
    // Two reasons of the ASN.1 library (13): "wrong tag" (168), then "header too long" (123).
    crypto.ERR_put_error(13, 0, 168, __FILE__, __LINE__);
    crypto.ERR_put_error(13, 0, 123, __FILE__, __LINE__);
    const CreateX509Failed error;
    EXPECT_STREQ(error.what(), "wrong tag; header too long (CreateX509Failed)");
    EXPECT_EQ(crypto.ERR_peek_error(), 0u);
    EXPECT_STREQ(PKCS7SignatureVerifyFailed().what(), "PKCS7SignatureVerifyFailed");
}

TEST(OpenSSLErrorTest, NewBIOFailureIsReported) {
    CryptoFunctions failing = Crypto();
    failing.BIO_new = [](const BIO_METHOD*) -> BIO* { return nullptr; };
    ScopedCryptoBinding binding(failing);
    EXPECT_THROW(NewBIO(Crypto().BIO_s_mem()), NewBIOFailed);
}

} // namespace
