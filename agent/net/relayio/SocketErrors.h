// The socket error family: a socket error number turned into a typed failure. A busy socket, the
// descriptor limit and an address in use have classes of their own, so that callers can catch
// them by class; any other number is a SocketError carrying the number and the system's text.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/exceptions/NonDumpableDebuggableException.h"
#include "foundation/text/errors/ExceptionPL.h"

// "Socket Error: " and the system's text for the number.
class SocketError : public ExceptionPL {
public:
    explicit SocketError(int errorNumber);
    int ErrorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

// The call was interrupted or is still in progress.
class SocketBusyError : public DebuggableException {};
// The process has too many open descriptors.
class SocketFileLimit : public DebuggableException {};
// The address is in use.
class SocketAddrInUse : public NonDumpableDebuggableException {};

// The calling thread's last error number (errno).
int GetLastSocketError();
// Throws the family member for `number`: SocketBusyError for EINTR and EINPROGRESS,
// SocketFileLimit for EMFILE, SocketAddrInUse for EADDRINUSE, SocketError for any other.
[[noreturn]] void ThrowSocketError(int number);
[[noreturn]] void ThrowLastSocketError();
// Throws for the last error only when `result` is -1.
void ThrowLastSocketError(int result);
