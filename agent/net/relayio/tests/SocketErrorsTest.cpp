// The socket error family: the class chosen for each number and the text of the rest.
#include "agent/net/relayio/SocketErrors.h"

#include "foundation/io/fileerrors/MakeErrorString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(SocketErrorsTest, ClassesByNumber) {
    EXPECT_THROW(ThrowSocketError(EINTR), SocketBusyError);
    EXPECT_THROW(ThrowSocketError(EINPROGRESS), SocketBusyError);
    EXPECT_THROW(ThrowSocketError(EMFILE), SocketFileLimit);
    EXPECT_THROW(ThrowSocketError(EADDRINUSE), SocketAddrInUse);
    EXPECT_THROW(ThrowSocketError(EADDRINUSE), NonDumpableDebuggableException);
    try {
        ThrowSocketError(EACCES);
        FAIL();
    } catch (const SocketError& e) {
        EXPECT_EQ(e.ErrorNumber(), EACCES);
        const AutoUString<UTF8> system = MakeErrorString(EACCES);
        EXPECT_EQ(EncodingCast<std::string>(e.uwhat()),
                  "Socket Error: " + EncodingCast<std::string>(system.Ref()));
    }
}

TEST(SocketErrorsTest, LastErrorOnlyForMinusOne) {
    errno = EMFILE;
    EXPECT_NO_THROW(ThrowLastSocketError(0));
    EXPECT_NO_THROW(ThrowLastSocketError(5));
    EXPECT_EQ(GetLastSocketError(), EMFILE);
    EXPECT_THROW(ThrowLastSocketError(-1), SocketFileLimit);
    errno = EINTR;
    EXPECT_THROW(ThrowLastSocketError(), SocketBusyError);
}

} // namespace
