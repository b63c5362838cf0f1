// The socket error family. The numbers are this platform's errno values, matched by symbol.
#include "agent/net/relayio/SocketErrors.h"

#include "foundation/io/fileerrors/MakeErrorString.h"
#include "foundation/text/textops/TextOps.h"

#include <cerrno>

namespace {

AutoUString<UTF8> SocketErrorText(int errorNumber) {
    const AutoUString<UTF8> system = MakeErrorString(static_cast<std::uint32_t>(errorNumber));
    return U8("Socket Error: ") + system.Ref();
}

} // namespace

SocketError::SocketError(int errorNumber)
    : ExceptionPL(SocketErrorText(errorNumber).Ref()), errorNumber_(errorNumber) {}

int GetLastSocketError() {
    return errno;
}

void ThrowSocketError(int number) {
    switch (number) {
    case EINTR:
    case EINPROGRESS:
        throw SocketBusyError();
    case EMFILE:
        throw SocketFileLimit();
    case EADDRINUSE:
        throw SocketAddrInUse();
    default:
        throw SocketError(number);
    }
}

void ThrowLastSocketError() {
    ThrowSocketError(GetLastSocketError());
}

void ThrowLastSocketError(int result) {
    if (result == -1) ThrowLastSocketError();
}
