// The persistent connection's state machine. Each listener pass runs one step for the status:
// an open once the 60-second delay after preparing has passed, a heartbeat check while open, a
// retry after the retry interval while reopening, a close when one was requested.
#include "agent/net/persistent/PersistentConnectionManager.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/listener/ITListener.h"
#include "agent/net/persistent/PersistentHeaderHandler.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "agent/net/sockets/SocketBuilder.h"
#include "agent/net/sockets/SocketUnified.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/SocketIPAddressNode.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t openDelayMicroseconds = 59999999;
constexpr std::uint64_t microsecondsPerSecond = 1000000;
constexpr std::size_t datagramSize = 512;

PersistentConnectionManager*& InstalledPersistentConnectionManager() {
    static PersistentConnectionManager* manager = nullptr;
    return manager;
}

std::uint64_t SteadyMicroseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Splits "host:port"; false unless there are exactly two parts. `portOk` tells whether the
// second part is a decimal port.
bool SplitRelayAddress(const std::string& text, std::string& host, std::uint16_t& port,
                       bool& portOk) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    portOk = !digits.empty() && digits.size() <= 5 &&
             std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (portOk) {
        const unsigned long value = std::stoul(digits);
        portOk = value <= 0xFFFF;
        if (portOk) port = static_cast<std::uint16_t>(value);
    }
    return true;
}

class StopFunction final : public GetStopFunctor {
public:
    explicit StopFunction(const std::function<bool()>& stop) : stop_(stop) {}
    bool GetStop() override { return stop_ && stop_(); }

private:
    const std::function<bool()>& stop_;
};

class RelayPersistentConnector final : public PersistentConnector {
public:
    explicit RelayPersistentConnector(std::function<bool()> stop) : stop_(std::move(stop)) {}

    int Connect(const PersistentConnectionData& data, int* httpStatus,
                const SharingPtr<SocketUnified>& socket, std::uint32_t& heartbeatSeconds) override {
        PersistentHeaderHandler header(data.computerId);
        AuthenticationHandler auth(
            StdToUTF8Ref(data.proxyUser), StdToUTF8Ref(data.proxyPassword),
            StdToUTF8Ref(data.proxyDomain), U8(""), U8(""), StdToUTF8Ref(data.proxyServer),
            data.proxyPort, data.encryptedProxyCredentialsInUse, data.requireTLS12, data.ordering);
        auth.ClientCredentials() = data.credentials;
        StopFunction stop(stop_);
        session_.reset();
        const int result =
            EstablishPersistentConnection(StdToUTF8Ref(data.relayHost), data.relayPort, auth,
                                          header, httpStatus, nullptr, stop, socket);
        if (result != 0) return result;
        heartbeatSeconds = header.heartbeatFrequency;
        session_ = header.TakeTlsSession();
        return SetSocketOptions(socket->Descriptor());
    }

    std::unique_ptr<TlsConnection> TakeSession() override { return std::move(session_); }

private:
    // Keep-alive on and no receive time-out; a descriptor whose receive time-out cannot be set
    // is made non-blocking instead. Only a failed keep-alive fails the connect.
    int SetSocketOptions(int fd) {
        if (fd == -1) return 0;
        const int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            DebugLog("PersistentConnection failed to set SO_KEEPALIVE.");
            return -1;
        }
        timeval none{};
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) == 0) return 0;
        DebugLog("PersistentConnection failed to set SO_RCVTIMEO.");
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1)
            DebugLog("PersistentConnection failed to read socket options.");
        else if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
            DebugLog("PersistentConnection failed to set options on socket.");
        return 0;
    }

    std::function<bool()> stop_;
    std::unique_ptr<TlsConnection> session_;
};

// Ends a TLS session. Its closing message may meet a connection the relay has already reset,
// which must not end the agent with SIGPIPE: the signal is blocked meanwhile and one raised by
// the write is taken here.
void EndSession(std::unique_ptr<TlsConnection>& session) {
    if (!session) return;
    sigset_t pipe, previous, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    session.reset();
    sigpending(&pending);
    if (!wasPending && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none{};
        (void)sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

std::unique_ptr<PersistentConnector> MakeRelayPersistentConnector(std::function<bool()> stop) {
    return std::make_unique<RelayPersistentConnector>(std::move(stop));
}

PersistentConnectionManager::PersistentConnectionManager(
    Clock givenClock, std::unique_ptr<PersistentConnector> givenConnector)
    : clock(givenClock ? std::move(givenClock) : Clock(SteadyMicroseconds)),
      connector(std::move(givenConnector)),
      socket(SocketBuilder()
                 .IPv4()
                 .Timeout(TimeInterval(60 * microsecondsPerSecond))
                 .Stream()
                 .UseCombinedStack(true)
                 .CloseBehavior(SocketUnified::SocketCloseBehavior{0})
                 .Finish()
                 .release()) {
    lastHeartbeatTime = Now();
}

PersistentConnectionManager::~PersistentConnectionManager() {
    StopUDPListener();
    EndSession(session);
    if (socket->Descriptor() != -1)
        socket->ShutdownSocket(SocketUnified::SocketCloseBehavior{0}, false);
}

PersistentConnectionManager& PersistentConnectionManager::The() {
    static PersistentConnectionManager own;
    PersistentConnectionManager* installed = InstalledPersistentConnectionManager();
    return installed != nullptr ? *installed : own;
}

void PersistentConnectionManager::Install(PersistentConnectionManager* manager) {
    InstalledPersistentConnectionManager() = manager;
}

void PersistentConnectionManager::SetConnector(std::unique_ptr<PersistentConnector> given) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    connector = std::move(given);
}

std::uint64_t PersistentConnectionManager::Now() const {
    return clock();
}

void PersistentConnectionManager::Log(const std::string& text) {
    ListenerIOMan* sink = logSink;
    if (sink == nullptr) return;
    try {
        sink->ITListenerLog(StdToUTF8Ref(text), false);
    } catch (...) {
    }
}

void PersistentConnectionManager::LogDebug(const std::string& text) {
    ListenerIOMan* sink = logSink;
    if (sink == nullptr) return;
    try {
        sink->ITListenerLog(StdToUTF8Ref(text), true);
    } catch (...) {
    }
}

void PersistentConnectionManager::ConfigurePersistentConnection(
    const PersistentConnectionSettings& settings, bool registered) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    ClientAuthenticationCredentials kept = std::move(configuration.credentials);
    configuration = settings.data;
    configuration.credentials = std::move(kept);
    configuration.relayHost.clear();
    configuration.relayPort = 52311;
    if (configuration.retryIntervalSeconds < 1) configuration.retryIntervalSeconds = 1;
    if (configuration.retryLimit > 100) configuration.retryLimit = 100;
    enabled = configuration.enabled;
    if (!registered || settings.relayAddress.empty()) return;
    std::string host;
    std::uint16_t port = 52311;
    bool portOk = false;
    if (!SplitRelayAddress(settings.relayAddress, host, port, portOk)) return;
    configuration.relayHost = host;
    if (!portOk) return;
    configuration.relayPort = port;
    if (settings.credentials) configuration.credentials = settings.credentials();
    // The connection always goes over TLS and presents the client certificate.
    configuration.credentials.forceHttps = true;
}

PersistentConnectionData PersistentConnectionManager::GetConfiguration() const {
    const std::lock_guard<std::mutex> hold(configurationLock);
    return configuration;
}

void PersistentConnectionManager::PreparePersistentConnection() {
    status = Opening;
    prepareTime = Now();
    reachablePing = false;
    retryCount = 0;
    lastRetryTime = Now();
}

void PersistentConnectionManager::PreparePersistentConnectionOnNotice() {
    // The notice comes by datagram, which anyone may send: it may start the wait, never extend
    // it, so that the open comes at most 60 seconds after the wait began.
    if (status == Opening) {
        reachablePing = false;
        return;
    }
    PreparePersistentConnection();
}

void PersistentConnectionManager::ClosePersistentConnection() {
    PersistentConnectionStatus current = status;
    while (current != Closed && !status.compare_exchange_weak(current, Closing)) {
    }
}

void PersistentConnectionManager::HandleConnection(std::vector<int>& sockets,
                                                   ListenerIOMan& ioMan) {
    if (!enabled) return;
    if (logSink.load() == nullptr) logSink = &ioMan;
    switch (status.load()) {
    case Opening:
        OpenPersistentConnection(sockets);
        break;
    case Open:
        CheckPersistentConnection(sockets);
        break;
    case Reopening:
        ReopenPersistentConnection(sockets);
        break;
    case Closing:
        ClosePersistentConnection(sockets, Closed);
        break;
    case Closed:
        break;
    }
}

void PersistentConnectionManager::OpenPersistentConnection(std::vector<int>& sockets) {
    if (!enabled) {
        ClosePersistentConnection(sockets, Closed);
        return;
    }
    PersistentConnectionData data = GetConfiguration();
    if (data.relayHost.empty()) return;
    if (reachablePing) {
        Log("OpenPersistentConnection: UDP received.");
        ClosePersistentConnection(sockets, Closed);
        return;
    }
    if (Now() - prepareTime.load() <= openDelayMicroseconds) return;
    // The connection of an earlier open (prepared again while it was open) goes first: the new
    // one is made on the same socket, and no descriptor of the old one may stay listed.
    if (socket->Descriptor() != -1) {
        LogDebug("OpenPersistentConnection: socket is open, close it.");
        ClosePersistentConnection(sockets, status.load());
    }
    int httpStatus = 0;
    std::uint32_t frequency = 0;
    int result = -1;
    LogDebug("Establishing persistent connection");
    {
        std::unique_lock<std::mutex> hold(configurationLock);
        PersistentConnector* opener = connector.get();
        hold.unlock();
        if (opener != nullptr) {
            opener->SetDebugLog([this](const std::string& text) { LogDebug(text); });
            result = opener->Connect(data, &httpStatus, socket, frequency);
            if (result == 0) session = opener->TakeSession();
        }
    }
    if (result != 0) {
        LogDebug("EstablishPersistentConnection failed.");
        Log("OpenPersistentConnection: open socket failed with error code " +
            std::to_string(result) + ". Http status code is " + std::to_string(httpStatus));
        ClosePersistentConnection(sockets, Reopening);
        return;
    }
    const int fd = socket->Descriptor();
    if (fd == -1) {
        Log("OpenPersistentConnection: open socket failed.");
        ClosePersistentConnection(sockets, Reopening);
        return;
    }
    heartbeatInterval = frequency;
    status = Open;
    sockets.push_back(fd);
    lastHeartbeatTime = Now();
    missedHeartbeats = 0;
    Log("OpenPersistentConnection: socket opened successfully.");
}

void PersistentConnectionManager::CheckPersistentConnection(std::vector<int>& sockets) {
    const std::uint64_t interval = heartbeatInterval;
    if (interval == 0) return;
    if (Now() - lastHeartbeatTime.load() < (interval + 5) * microsecondsPerSecond) return;
    if (missedHeartbeats > 2) {
        LogDebug("PersistentConnection Heartbeat is not received three times in a row, "
                 "recycling the Persistent Connection.");
        ClosePersistentConnection(sockets, Reopening);
        return;
    }
    lastHeartbeatTime = Now();
    ++missedHeartbeats;
}

void PersistentConnectionManager::ReceivedHeartbeat(std::uint32_t seconds) {
    LogDebug("Persistent heartbeat received.");
    lastHeartbeatTime = Now();
    missedHeartbeats = 0;
    heartbeatInterval = seconds;
}

void PersistentConnectionManager::ReopenPersistentConnection(std::vector<int>& sockets) {
    if (lastRetryTime == 0) lastRetryTime = Now();
    const PersistentConnectionData data = GetConfiguration();
    if (Now() - lastRetryTime.load() <
        static_cast<std::uint64_t>(data.retryIntervalSeconds) * microsecondsPerSecond)
        return;
    if (retryCount < data.retryLimit) {
        status = Opening;
        prepareTime = Now();
        ++retryCount;
        lastRetryTime = Now();
        return;
    }
    ClosePersistentConnection(sockets, Closed);
}

void PersistentConnectionManager::ClosePersistentConnection(std::vector<int>& sockets,
                                                            int newStatus) {
    EndSession(session);
    const int fd = socket->Descriptor();
    if (fd != -1) {
        LogDebug("ClosePersistentConnection: close socket.");
        const auto at = std::find(sockets.begin(), sockets.end(), fd);
        if (at != sockets.end()) sockets.erase(at);
        missedHeartbeats = 0;
        socket->ShutdownSocket(SocketUnified::SocketCloseBehavior{0}, false);
    }
    status = static_cast<PersistentConnectionStatus>(newStatus);
}

void PersistentConnectionManager::ResetPersistentConnection(std::vector<int>& sockets) {
    const PersistentConnectionStatus current = status;
    PersistentConnectionStatus next = Closed;
    if (enabled && current == Open) next = Reopening;
    if (enabled && current == Opening) next = Opening;
    ClosePersistentConnection(sockets, next);
    if (enabled && sockets.size() == 1) {
        StopUDPListener();
        keptListener = sockets[0];
        sockets[0] = -1;
    }
}

bool PersistentConnectionManager::IsPersistentConnection(int fd) {
    return fd != -1 && fd == socket->Descriptor();
}

int PersistentConnectionManager::ReadPersistentConnection(int fd,
                                                          std::vector<std::uint8_t>& bytes) {
    if (!session) return ReadPlainPersistentConnection(fd, bytes);
    // The socket signalled a record; the session may decrypt more of it than one block holds,
    // and what stays in the session the socket no longer signals.
    int total = 0;
    do {
        char block[datagramSize];
        const int count = session->Read(block, sizeof block);
        // A failure of the session (a cut stream, a bad record) ends the connection as its end
        // does.
        if (count <= 0) return total;
        bytes.insert(bytes.end(), block, block + count);
        total += count;
    } while (session->Pending() > 0);
    return total;
}

bool PersistentConnectionManager::StartPersistentUDPListener(
    ResolveHostAddressesOrderingMode ordering, std::uint16_t port) {
    RequireMainThread();
    {
        const std::lock_guard<std::mutex> hold(configurationLock);
        configuration.ordering = ordering;
        configuration.listenPort = port;
    }
    StopUDPListener();
    int fd = -1;
    const bool started = SetupReachableListener(ordering, port, fd);
    if (!started || fd == -1) {
        if (fd != -1) close(fd);
        return false;
    }
    keptListener = fd;
    return true;
}

void PersistentConnectionManager::StopUDPListener() {
    const int fd = keptListener.exchange(-1);
    if (fd != -1) close(fd);
}

void PersistentConnectionManager::ForwardMessage(std::string_view address, std::uint32_t length,
                                                 const std::uint8_t* data) {
    const std::string ip(address);
    try {
        std::uint8_t datagram[datagramSize];
        const std::size_t size = std::min<std::size_t>(length, datagramSize);
        if (size != 0) std::memcpy(datagram, data, size);
        const std::size_t trailer = std::min<std::size_t>(4, datagramSize - size);
        std::memcpy(datagram + size, "DONE", trailer);
        const int total = static_cast<int>(size + trailer);

        const IPAddressUnified destination = TryUTextToIPAddress(StdToUTF8Ref(ip));
        const std::unique_ptr<SocketUnified> sender =
            SocketBuilder()
                .IPv4()
                .Datagram()
                .Timeout(TimeInterval(0))
                .UseCombinedStack(true)
                .CloseBehavior(SocketUnified::SocketCloseBehavior{2})
                .Finish();
        const SocketIPAddressNode node(destination, GetConfiguration().listenPort, false);
        sender->ReopenSocketWithNewFamily(destination.isIPV6() ? AF_INET6 : AF_INET);
        if (sender->Descriptor() == -1) return;
        const int sent = sender->DoSendTo(reinterpret_cast<const char*>(datagram), total, 0, node);
        if (sent == -1)
            Log("ERROR: unable to send packet (Error #" + std::to_string(sender->LastErrorCode()) +
                ").");
        else if (sent == total)
            LogDebug("Sent UDP message to " + ip + ".");
        else
            Log("ERROR: " + std::to_string(sent) + " bytes of message sent, " +
                std::to_string(total) + " expected.");
    } catch (...) {
        Log("Failure sending UDP message to " + ip + ".");
    }
}
