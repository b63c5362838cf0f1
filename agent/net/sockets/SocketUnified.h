// SocketUnified: one IPv4 or IPv6 client socket with its peer address, time-out and last error
// code, as the HTTP engines, the persistent connection and the wake-on-LAN sender use it. It
// reports by results and LastErrorCode() and never throws for network failures.
//
// Another thread (a stop request, a watchdog) may call ShutdownSocket while the owning thread is
// blocked in a call on the descriptor: the descriptor is shut down at once, which ends the
// blocked call, but it is closed only when the owner's call has returned, so that its number
// cannot be handed to a new file while the owner still uses it. Owners that read or write the
// descriptor themselves hold an OwnerCall around the blocking call for the same reason.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/SocketIPAddressNode.h"
#include "foundation/io/platformhelpers/AccessLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SocketUnified {
public:
    // Carried and passed to every shutdown; every value closes the same way here (both directions
    // shut down, then the descriptor closed). Users give 0, 2, or -2300 for explicit shutdowns.
    enum SocketCloseBehavior : int {};

    // Holds the socket's current descriptor for one blocking call of the owning thread. A shutdown
    // during the call ends it and leaves closing the descriptor to the end of the call.
    class OwnerCall {
    public:
        explicit OwnerCall(SocketUnified& socket);
        ~OwnerCall();
        OwnerCall(const OwnerCall&) = delete;
        OwnerCall& operator=(const OwnerCall&) = delete;
        // The descriptor to use; -1 when the socket had none.
        int Descriptor() const { return fDescriptor; }

    private:
        SocketUnified& fSocket;
        int fDescriptor;
    };

    // `family` is AF_INET or AF_INET6, `type` SOCK_STREAM or SOCK_DGRAM. With `createNow` the
    // descriptor is made at once, else at the first reopen or connect.
    SocketUnified(std::uint16_t family, TimeInterval timeout, unsigned long type,
                  unsigned long protocol, bool useCombinedStack, bool createNow,
                  SocketCloseBehavior closeBehavior, const SocketIPAddressNode& address);
    // Shuts down with the stored close behaviour, not by request.
    ~SocketUnified();
    SocketUnified(const SocketUnified&) = delete;
    SocketUnified& operator=(const SocketUnified&) = delete;

    // Shuts the descriptor down and closes it. With `byRequest` the socket is never created again.
    // Safe from any thread.
    void ShutdownSocket(SocketCloseBehavior behavior, bool byRequest);
    // Makes sure a descriptor of `family` (or one on the combined stack) is open; true when one is.
    bool ReopenSocketWithNewFamily(std::uint16_t family);
    // Connects to `address`, creating a descriptor of its family when there is none. A failed
    // connect closes the descriptor, so the next connect starts afresh.
    bool ConnectSocket(const SocketIPAddressNode& address);
    // sendto; the bytes sent, or -1.
    int DoSendTo(const char* data, int length, int flags, const SocketIPAddressNode& address);
    void SetSocketIPAddress(const SocketIPAddressNode& address);
    // SO_BROADCAST on or off; true when applied. LastErrorCode() is EBADF afterwards either way.
    bool SetBroadcast(bool on);
    // EBADF when an operation found no descriptor (and after SetBroadcast), errno after a failed
    // create, close, connect or send, 0 after success.
    int LastErrorCode() const { return fLastErrorCode.load(); }

    // The current descriptor (-1 when none). Hold an OwnerCall to use it in a blocking call.
    int Descriptor() const { return fDescriptor.load(); }
    std::uint16_t Family() const { return fFamily.load(); }
    bool IsConnected() const { return fConnected.load(); }
    bool IsShutDownByRequest() const { return fShutdownByRequest.load(); }
    bool IsOnCombinedStack() const { return fOnCombinedStack.load(); }
    bool IsBroadcast() const { return fBroadcast.load(); }
    TimeInterval Timeout() const { return fTimeout; }
    unsigned long SocketType() const { return fSocketType; }
    unsigned long Protocol() const { return fProtocol; }
    bool UsesCombinedStack() const { return fUseCombinedStack; }

private:
    void CreateSocketInternal();
    void ShutdownSocketNoLock();
    // Closes `descriptor` now, or at the end of the owner's call when one is running.
    int CloseWhenUnused(int descriptor);
    void PickUpErrorCode(bool failed);
    void InitErrorCode();

    std::atomic<std::uint16_t> fFamily;
    const TimeInterval fTimeout;
    const unsigned long fSocketType;
    const unsigned long fProtocol;
    const bool fUseCombinedStack;
    std::atomic<bool> fOnCombinedStack{false};
    std::unique_ptr<SocketIPAddressNode> fAddress;
    std::atomic<int> fLastErrorCode;
    const SocketCloseBehavior fCloseBehavior;
    std::atomic<int> fDescriptor{-1};
    std::atomic<bool> fConnected{false};
    std::atomic<bool> fBroadcast{false};
    std::atomic<bool> fShutdownByRequest{false};
    AccessLock fLock;
    // Under fLock: the owner's calls in progress and the descriptors waiting for them to end.
    int fOwnerCalls = 0;
    std::vector<int> fPendingCloses;
};
