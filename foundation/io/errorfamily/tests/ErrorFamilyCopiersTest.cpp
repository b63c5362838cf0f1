// Copies of the family's exceptions keep their most derived class and their data, also when they
// are made on one thread and thrown again on another.
#include "foundation/io/errorfamily/ErrorFamilyCopiers.h"

#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/io/errorfamily/tests/FakeCryptoErrorQueue.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/CopiedStdException.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>

using namespace ErrorFamilyTest;

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

// A copy of what `thrower` throws, made on a thread of its own.
AutoPtr<CaughtException> CopyOnWorker(const std::function<void()>& thrower) {
    // Stays empty when `thrower` returns without throwing, so tests assert on it before using it.
    AutoPtr<CaughtException> copy;
    std::thread worker([&] {
        try {
            thrower();
        } catch (...) {
            // The copy has to be taken inside the handler, where there still is a current
            // exception. The handler takes everything, since an exception leaving a thread's
            // function would end the process.
            copy = CopyCurrentException();
        }
    });
    // Joining first makes the worker's write to `copy` visible here, and destroying a thread that
    // is still joinable would end the process.
    worker.join();
    return copy;
}

// The dynamic class of the exception that the copy throws.
std::type_index RethrownType(const CaughtException& copy) {
    try {
        copy.ThrowACopy();
    } catch (const std::exception& e) {
        // Through a reference to a polymorphic class typeid gives the dynamic class, so catching
        // by the base loses nothing.
        return typeid(e);
    } catch (...) {
    }
    // Reached when the copy throws something outside std::exception, or throws nothing; void
    // equals no exception class, so the caller's comparison fails.
    return typeid(void);
}

// Carries a list of classes as an ordinary argument, so that the pack is deduced without making an
// object of any of them.
template <class... T>
struct Types {};

// The fold calls one lambda per class, in list order. A failed ASSERT_TRUE returns from that
// lambda only, so the remaining classes are still checked.
template <class... T>
void ExpectFieldlessCopiesKeepClassAndName(Types<T...>) {
    (
        [] {
            const AutoPtr<CaughtException> copy = CopyOnWorker([] { throw T(); });
            ASSERT_TRUE(copy);
            EXPECT_EQ(RethrownType(*copy), std::type_index(typeid(T)));
            EXPECT_STREQ(copy->what(), T().what());
            EXPECT_EQ(Text(copy->uwhat()), Text(T().uwhat()));
        }(),
        ...);
}

TEST(ErrorFamilyCopiers, EveryFieldlessErrorIsCopiedAsItsOwnClass) {
    ExpectFieldlessCopiesKeepClassAndName(
        Types<Http_err_AuthenticationFailed, Http_err_PROTOCOL, Http_err_BAD_SERVERNAME,
              Http_err_SOCKET_START, Http_err_SOCKET_CREATE, Http_err_SOCKET_CONNECT,
              Http_err_SOCKET_SEND, Http_err_SOCKET_RECEIVE, Http_err_SHORT_RESPONSE,
              Http_err_PROXY_CONNECT, Http_err_SOCKET_TIMEOUT, Http_err_BAD_URL, Http_err_MEMORY,
              Http_err_URL_REDIRECTION, DownloadInactivityTimeout, HttpHandlerKilled,
              HttpHandlerCANCEL, HttpHandlerPAUSE, HttpRestartableHashMismatch,
              HttpRestartableBadContent, HttpRestartableBadHttpStatus, HttpRestartableServerBusy,
              HttpRestartableSizeMismatch, HttpRestartableBadRangeSpecifier,
              HttpRestartableDiskLimitExceeded, HttpRestartableDiskFreeExceeded>());
    // The checks above compare a copy with a fresh object and would pass if both had the same
    // wrong text; this one pins the text to a literal.
    EXPECT_STREQ(Http_err_SOCKET_TIMEOUT().what(), "Http_err_SOCKET_TIMEOUT");
}

TEST(ErrorFamilyCopiers, ServerBusyIsNotSlicedAndIsStillABadStatus) {
    const AutoPtr<CaughtException> copy = CopyOnWorker([] { throw HttpRestartableServerBusy(); });
    ASSERT_TRUE(copy);
    // A sliced copy would be a plain HttpRestartableBadHttpStatus: it would pass the second check
    // but not this one.
    EXPECT_THROW(copy->ThrowACopy(), HttpRestartableServerBusy);
    EXPECT_THROW(copy->ThrowACopy(), HttpRestartableBadHttpStatus);
}

TEST(ErrorFamilyCopiers, DataOfTheTLSSocketAndFileErrorsSurvives) {
    FakeCryptoErrorQueue queue;
    ScopedCryptoErrorQueue installed(queue);
    // The constructor takes 77 off the queue before the worker starts. The queue is then empty, so
    // a copy that reports 77 got it from the original and not from a second read.
    queue.codes = {77};
    const Http_err_SSL original(U8("write"));
    const AutoPtr<CaughtException> ssl = CopyOnWorker([&] { throw original; });
    try {
        ssl->ThrowACopy();
    } catch (const Http_err_SSL& e) {
        EXPECT_EQ(e.Code(), 77u);
        EXPECT_EQ(Text(e.uwhat()), Text(original.uwhat()));
    }

    const AutoPtr<CaughtException> socket = CopyOnWorker([] { throw Http_err_SOCKET_WSOCK(-3); });
    try {
        socket->ThrowACopy();
    } catch (const Http_err_SOCKET_WSOCK& e) {
        EXPECT_EQ(e.Code(), -3);
    }

    const FileLocation location(U8("/tmp/zel-gone"));
    const AutoPtr<CaughtException> file =
        CopyOnWorker([&] { throw FileNotFoundError(location, 2); });
    // The handler below catches by the base and would accept any FileIOError, so the exact class
    // is checked here.
    EXPECT_EQ(RethrownType(*file), std::type_index(typeid(FileNotFoundError)));
    try {
        file->ThrowACopy();
    } catch (const FileIOError& e) {
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_EQ(Text(e.GetFirstPath()), "/tmp/zel-gone");
    }
}

TEST(ErrorFamilyCopiers, UnregisteredClassesAreCopiedAsTheirNearestRegisteredBase) {
    // No copier is registered for this class, so its copy comes from the one for ExceptionPL: the
    // class is lost but the text "local" is kept.
    struct LocalTrouble : ExceptionPL {
        using ExceptionPL::ExceptionPL;
    };
    const AutoPtr<CaughtException> copy = CopyOnWorker([] { throw LocalTrouble(U8("local")); });
    EXPECT_EQ(RethrownType(*copy), std::type_index(typeid(ExceptionPL)));
    EXPECT_EQ(Text(copy->uwhat()), "local");
}

TEST(ErrorFamilyCopiers, InitializingAgainChangesNothing) {
    EXPECT_TRUE(exceptionCopiersInitialized);
    EXPECT_TRUE(InitializeExceptionCopiers());
    const AutoPtr<CaughtException> copy = CopyOnWorker([] { throw HttpRestartableServerBusy(); });
    // A derived class shows whether registering again disturbed the order: if the base's copier
    // were now tried first, the copy would come back as HttpRestartableBadHttpStatus.
    EXPECT_EQ(RethrownType(*copy), std::type_index(typeid(HttpRestartableServerBusy)));
}

} // namespace
