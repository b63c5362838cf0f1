// SocketUnified: creating, reopening, connecting, sending on and shutting down one socket.
//
// The lock guards shutdown, reopening and the bookkeeping of the owner's calls; connect, send and
// the owner's reads run without it, so that another thread can shut the socket down while the
// owner is blocked. Such a shutdown shuts the descriptor down at once (which ends the blocked
// call) and closes it when the last OwnerCall ends.
#include "agent/net/sockets/SocketUnified.h"

#include "foundation/io/net/SocketHelpers.h"

#include <sys/socket.h>

#include <cerrno>

SocketUnified::OwnerCall::OwnerCall(SocketUnified& socket) : fSocket(socket), fDescriptor(-1) {
    AccessLocker locker(fSocket.fLock);
    ++fSocket.fOwnerCalls;
    fDescriptor = fSocket.fDescriptor.load();
}

SocketUnified::OwnerCall::~OwnerCall() {
    AccessLocker locker(fSocket.fLock);
    if (--fSocket.fOwnerCalls > 0) return;
    for (int descriptor : fSocket.fPendingCloses)
        SocketHelpers::CloseAnySocket(descriptor);
    fSocket.fPendingCloses.clear();
}

SocketUnified::SocketUnified(std::uint16_t family, TimeInterval timeout, unsigned long type,
                             unsigned long protocol, bool useCombinedStack, bool createNow,
                             SocketCloseBehavior closeBehavior, const SocketIPAddressNode& address)
    : fFamily(family), fTimeout(timeout), fSocketType(type), fProtocol(protocol),
      fUseCombinedStack(useCombinedStack), fAddress(std::make_unique<SocketIPAddressNode>(address)),
      fLastErrorCode(EBADF), fCloseBehavior(closeBehavior) {
    if (createNow) {
        AccessLocker locker(fLock);
        CreateSocketInternal();
    }
}

SocketUnified::~SocketUnified() {
    ShutdownSocket(fCloseBehavior, false);
}

void SocketUnified::InitErrorCode() {
    fLastErrorCode = EBADF;
}

void SocketUnified::PickUpErrorCode(bool failed) {
    fLastErrorCode = failed ? SocketHelpers::LastSocketError() : 0;
}

void SocketUnified::CreateSocketInternal() {
    ShutdownSocket(fCloseBehavior, false);
    if (fShutdownByRequest) return;
    const bool combined = fUseCombinedStack && SocketHelpers::IsCombinedIPV6AndIPV4Stack();
    const int family = combined ? AF_INET6 : fFamily.load();
    const int descriptor =
        SocketHelpers::createASocketForMe(family, fTimeout, static_cast<int>(fSocketType),
                                          static_cast<int>(fProtocol), fUseCombinedStack);
    if (descriptor != -1) {
        fFamily = static_cast<std::uint16_t>(family);
        fOnCombinedStack = combined;
    }
    fDescriptor = descriptor;
    PickUpErrorCode(descriptor == -1);
}

int SocketUnified::CloseWhenUnused(int descriptor) {
    if (fOwnerCalls > 0) {
        fPendingCloses.push_back(descriptor);
        return 0;
    }
    return SocketHelpers::CloseAnySocket(descriptor);
}

void SocketUnified::ShutdownSocketNoLock() {
    InitErrorCode();
    const int descriptor = fDescriptor.exchange(-1);
    fConnected = false;
    if (descriptor == -1) return;
    shutdown(descriptor, SHUT_RDWR);
    PickUpErrorCode(CloseWhenUnused(descriptor) != 0);
}

void SocketUnified::ShutdownSocket(SocketCloseBehavior, bool byRequest) {
    AccessLocker locker(fLock);
    ShutdownSocketNoLock();
    if (byRequest) fShutdownByRequest = true;
}

bool SocketUnified::ReopenSocketWithNewFamily(std::uint16_t family) {
    AccessLocker locker(fLock);
    if (fShutdownByRequest) return fDescriptor != -1;
    if (fDescriptor == -1) {
        fFamily = family;
        CreateSocketInternal();
        return fDescriptor != -1;
    }
    if (family == fFamily || fOnCombinedStack) return true;
    ShutdownSocketNoLock();
    fFamily = family;
    CreateSocketInternal();
    return fDescriptor != -1;
}

bool SocketUnified::ConnectSocket(const SocketIPAddressNode& address) {
    InitErrorCode();
    if (fDescriptor == -1 && !ReopenSocketWithNewFamily(address.Family())) return false;
    SetSocketIPAddress(address);
    fConnected = false;
    OwnerCall call(*this);
    if (call.Descriptor() == -1) return false; // shut down since the reopen
    const bool connected =
        connect(call.Descriptor(), address.SocketAddress(), address.Length()) == 0;
    PickUpErrorCode(!connected);
    AccessLocker locker(fLock);
    if (fDescriptor != call.Descriptor()) {
        // Shut down meanwhile: the shutdown owns the descriptor now.
        if (connected) InitErrorCode();
        return false;
    }
    if (!connected) {
        fDescriptor = -1;
        CloseWhenUnused(call.Descriptor());
        return false;
    }
    fConnected = true;
    return true;
}

int SocketUnified::DoSendTo(const char* data, int length, int flags,
                            const SocketIPAddressNode& address) {
    InitErrorCode();
    OwnerCall call(*this);
    if (call.Descriptor() == -1) return -1;
    const auto sent = sendto(call.Descriptor(), data, static_cast<std::size_t>(length), flags,
                             address.SocketAddress(), address.Length());
    PickUpErrorCode(sent == -1);
    return static_cast<int>(sent);
}

void SocketUnified::SetSocketIPAddress(const SocketIPAddressNode& address) {
    AccessLocker locker(fLock);
    fAddress = std::make_unique<SocketIPAddressNode>(address);
}

bool SocketUnified::SetBroadcast(bool on) {
    InitErrorCode();
    OwnerCall call(*this);
    if (call.Descriptor() == -1) return false;
    const int value = on ? 1 : 0;
    const bool applied =
        setsockopt(call.Descriptor(), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
    if (applied) fBroadcast = on;
    return applied;
}
