// Classifying the exception that ended a download: the family's class names (derived before base),
// the TLS error's message, details of other standard exceptions, the name for anything else, and
// the two stop requests that pass through.
#include "foundation/io/errorfamily/HandleDownloadException.h"

#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/io/errorfamily/tests/FakeCryptoErrorQueue.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ErrorFamilyTest;

namespace {

// Holds plain strings, so that a result outlives the two texts local to Classify.
struct Outcome {
    std::string name;
    std::string detail;
};

// Classifies what `thrower` throws, with both out-parameters preset to show which one changed.
Outcome Classify(const std::function<void()>& thrower) {
    CopiedUString<UTF8> name(U8("name before"));
    CopiedUString<UTF8> detail(U8("detail before"));
    try {
        thrower();
    } catch (...) {
        // The function is given no exception and works on the one being handled, so it must be
        // called inside the handler. Whatever it rethrows leaves Classify too, and no Outcome is
        // returned; the kill and cancel test relies on this.
        HandleDownloadException(name, detail);
    }
    return {EncodingCast<std::string>(name.Ref()), EncodingCast<std::string>(detail.Ref())};
}

// For classes with a default constructor; the object is made at the throw, afresh on each call.
// Errors that need arguments get a lambda of their own.
template <class T>
std::function<void()> Throws() {
    return [] { throw T(); };
}

TEST(HandleDownloadException, FamilyErrorsGiveTheirClassNameAndLeaveTheDetail) {
    // HttpRestartableServerBusy derives from HttpRestartableBadHttpStatus, so its row fails if the
    // base is matched first. The 10054 given to Http_err_SOCKET_WSOCK must not show up in the
    // name.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {Throws<DownloadInactivityTimeout>(), "DownloadInactivityTimeout"},
        {Throws<Http_err_SOCKET_START>(), "Http_err_SOCKET_START"},
        {Throws<Http_err_SOCKET_CREATE>(), "Http_err_SOCKET_CREATE"},
        {Throws<Http_err_SOCKET_CONNECT>(), "Http_err_SOCKET_CONNECT"},
        {Throws<Http_err_SOCKET_SEND>(), "Http_err_SOCKET_SEND"},
        {Throws<Http_err_SOCKET_RECEIVE>(), "Http_err_SOCKET_RECEIVE"},
        {Throws<Http_err_SHORT_RESPONSE>(), "Http_err_SHORT_RESPONSE"},
        {[] { throw Http_err_SOCKET_WSOCK(10054); }, "Http_err_SOCKET_WSOCK"},
        {Throws<HttpRestartableBadRangeSpecifier>(), "HttpRestartableBadRangeSpecifier"},
        {Throws<HttpRestartableServerBusy>(), "HttpRestartableServerBusy"},
        {Throws<HttpRestartableBadHttpStatus>(), "HttpRestartableBadHttpStatus"},
        {Throws<HttpRestartableBadContent>(), "HttpRestartableBadContent"},
        {Throws<HttpRestartableSizeMismatch>(), "HttpRestartableSizeMismatch"},
        {Throws<HttpRestartableHashMismatch>(), "HttpRestartableHashMismatch"},
        {Throws<HttpRestartableDiskLimitExceeded>(), "HttpRestartableDiskLimitExceeded"},
        {Throws<HttpRestartableDiskFreeExceeded>(), "HttpRestartableDiskFreeExceeded"},
        {Throws<Http_err_AuthenticationFailed>(), "Http_err_AuthenticationFailed"},
        {Throws<Http_err_PROTOCOL>(), "Http_err_PROTOCOL"},
        {Throws<Http_err_MEMORY>(), "Http_err_MEMORY"},
        {Throws<Http_err_BAD_SERVERNAME>(), "Http_err_BAD_SERVERNAME"},
        {Throws<Http_err_BAD_URL>(), "Http_err_BAD_URL"},
        {Throws<Http_err_PROXY_CONNECT>(), "Http_err_PROXY_CONNECT"},
        {Throws<HttpHandlerPAUSE>(), "HttpHandlerPAUSE"},
        {Throws<Http_err_SOCKET_TIMEOUT>(), "Http_err_SOCKET_TIMEOUT"},
        {Throws<Http_err_URL_REDIRECTION>(), "Http_err_URL_REDIRECTION"},
    };
    for (const auto& [thrower, expected] : cases) {
        const Outcome outcome = Classify(thrower);
        EXPECT_EQ(outcome.name, expected);
        // The detail is the same for every row, so the expected name is printed to tell which row
        // failed.
        EXPECT_EQ(outcome.detail, "detail before") << expected;
    }
}

TEST(HandleDownloadException, TheTLSErrorIsNamedByItsMessage) {
    FakeCryptoErrorQueue queue;
    // Declared after the queue and so destroyed before it: the process's current queue is reset
    // while the fake still exists.
    ScopedCryptoErrorQueue installed(queue);
    // The error must be queued before the throw, because the constructor reads it. It takes 99,
    // the fake turns that into "error:99:fake", and the message joins this to "handshake" with a
    // colon and a space.
    queue.codes = {99};
    const Outcome outcome = Classify([] { throw Http_err_SSL(U8("handshake")); });
    EXPECT_EQ(outcome.name, "handshake: error:99:fake");
    EXPECT_EQ(outcome.detail, "detail before");
}

TEST(HandleDownloadException, OtherStandardExceptionsGiveADetailAndLeaveTheName) {
    const FileLocation location(U8("/tmp/zel-missing"));
    const Outcome file = Classify([&] { throw FileNotFoundError(location, 2); });
    EXPECT_EQ(file.name, "name before");
    // The expected text comes from a second error with the same location and code, so the system's
    // wording for error 2 is not written into the test.
    EXPECT_EQ(file.detail, EncodingCast<std::string>(FileNotFoundError(location, 2).uwhat()));
    // When its message cannot be made, uwhat() falls back to the class name, and the comparison
    // above could then still hold; finding the path shows that the full message was made.
    EXPECT_NE(file.detail.find("/tmp/zel-missing"), std::string::npos);

    const Outcome standard = Classify([] { throw std::runtime_error("disk on fire"); });
    EXPECT_EQ(standard.name, "name before");
    EXPECT_EQ(standard.detail, "disk on fire");
}

TEST(HandleDownloadException, AnythingElseIsAnUnexpectedCommunicationsError) {
    // An int is no std::exception and has no text to pass on, so a fixed name is given and the
    // detail keeps its preset.
    const Outcome outcome = Classify([] { throw 42; });
    EXPECT_EQ(outcome.name, "Unexpected communications error");
    EXPECT_EQ(outcome.detail, "detail before");
}

TEST(HandleDownloadException, KillAndCancelPassThroughUnchanged) {
    // Had the exception been classified instead, Classify would return normally and EXPECT_THROW
    // would fail.
    EXPECT_THROW(Classify(Throws<HttpHandlerKilled>()), HttpHandlerKilled);
    EXPECT_THROW(Classify(Throws<HttpHandlerCANCEL>()), HttpHandlerCANCEL);
}

} // namespace
