// PersistentConnectionManager: the persistent connection to the parent relay, over which the
// relay tells the agent of new work at once. It decides when to open the connection, opens it
// with the persistent request, watches the relay's heartbeats, recycles a silent connection,
// retries failed opens a bounded number of times and closes it on request. It reads nothing
// itself: the connection's descriptor joins the UDP notification listener's socket list, and the
// listener drives the manager once per pass of its wait loop (HandleConnection).
//
// The main thread configures the manager, feeds it heartbeats and the reachability ping; the
// listener's thread runs the steps. What both threads touch is atomic or under one lock that is
// never held across the blocking connect.
#pragma once

#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/listener/ListenerServices.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class SocketUnified;

// The settings of the persistent connection.
struct PersistentConnectionData {
    bool enabled = false;
    std::string proxyUser;
    std::string proxyPassword;
    std::string proxyDomain;
    std::string proxyServer;
    std::uint16_t proxyPort = 0;
    bool encryptedProxyCredentialsInUse = false;
    bool requireTLS12 = false;
    ResolveHostAddressesOrderingMode ordering{};
    std::uint16_t listenPort = 0;
    ClientAuthenticationCredentials credentials;
    // Empty while unknown: no connection opens then.
    std::string relayHost;
    std::uint16_t relayPort = 52311;
    std::uint64_t computerId = 0;
    std::uint8_t retryLimit = 4;
    std::uint32_t retryIntervalSeconds = 180;
};

// What the caller reads from the options for ConfigurePersistentConnection.
struct PersistentConnectionSettings {
    PersistentConnectionData data;
    // The selected relay's "host:port".
    std::string relayAddress;
    // Asked only when the relay address gives a host and a port.
    std::function<ClientAuthenticationCredentials()> credentials;
};

// Opens the connection on `socket`: the persistent request to the relay, then the socket
// options. 0 on success, with `heartbeatSeconds` the relay's frequency; otherwise the request's
// result, with `httpStatus` as far as it came.
class PersistentConnector {
public:
    virtual ~PersistentConnector() = default;
    virtual int Connect(const PersistentConnectionData& data, int* httpStatus,
                        const SharingPtr<SocketUnified>& socket,
                        std::uint32_t& heartbeatSeconds) = 0;
    // The TLS session of the last successful connect, which the connection is read through; null
    // for a connection read as a plain stream.
    virtual std::unique_ptr<TlsConnection> TakeSession() = 0;

    // Where the connector's debug lines go; the manager sets it before each connect.
    void SetDebugLog(std::function<void(const std::string&)> log) { debugLog_ = std::move(log); }

protected:
    void DebugLog(const std::string& text) const {
        if (debugLog_) debugLog_(text);
    }

private:
    std::function<void(const std::string&)> debugLog_;
};

// The connector over the agent's HTTP engine; `stop` reports the agent's stop request.
std::unique_ptr<PersistentConnector> MakeRelayPersistentConnector(std::function<bool()> stop);

class PersistentConnectionManager {
public:
    enum PersistentConnectionStatus : int {
        Opening = 1,
        Open = 2,
        Reopening = 3,
        Closing = 4,
        Closed = 5,
    };
    // Microseconds of a steady clock.
    using Clock = std::function<std::uint64_t()>;

    // Without a clock, the steady clock; without a connector, none: an open then fails.
    explicit PersistentConnectionManager(Clock clock = {},
                                         std::unique_ptr<PersistentConnector> connector = {});
    virtual ~PersistentConnectionManager();
    PersistentConnectionManager(const PersistentConnectionManager&) = delete;
    PersistentConnectionManager& operator=(const PersistentConnectionManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static PersistentConnectionManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(PersistentConnectionManager* manager);

    // The connector that opens the connection (the agent installs the relay's at start-up).
    void SetConnector(std::unique_ptr<PersistentConnector> connector);

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // Takes the settings; with `registered` false the relay host stays empty.
    void ConfigurePersistentConnection(const PersistentConnectionSettings& settings,
                                       bool registered);
    PersistentConnectionData GetConfiguration() const;

    // Opens and keeps the UDP listener descriptor (main thread); false when none opened.
    bool StartPersistentUDPListener(ResolveHostAddressesOrderingMode ordering, std::uint16_t port);
    bool IsUDPListening() const { return keptListener.load() != -1; }
    // Hands the kept descriptor over and keeps -1.
    int CopyPersistentUDPListener() { return keptListener.exchange(-1); }
    void StopUDPListener();

    // Sends one notification by UDP to the agent at `address`, on the listen port: the data and
    // "DONE", cut at 512 bytes. Failures are logged.
    virtual void ForwardMessage(std::string_view address, std::uint32_t length,
                                const std::uint8_t* data);

    // Schedules an open 60 seconds from now.
    virtual void PreparePersistentConnection();
    // The relay's command to prepare the connection, which comes by datagram: as
    // PreparePersistentConnection, but an open that waits already keeps its time.
    virtual void PreparePersistentConnectionOnNotice();
    // A close request from the main thread: `Closing` unless `Closed`.
    void ClosePersistentConnection();

    // The relay's heartbeat came, with its interval (0 turns checking off).
    void ReceivedHeartbeat(std::uint32_t seconds);
    std::uint32_t GetHeartbeatIntervalSeconds() const { return heartbeatInterval; }

    // A reachability ping arrived by UDP.
    void SetUDPMessageReceived(bool value) { reachablePing = value; }
    bool GetUDPMessageReceived() const { return reachablePing; }

    PersistentConnectionStatus GetStatus() const { return status; }
    bool IsOpening() const { return status == Opening; }

    // The listener's side.
    void HandleConnection(std::vector<int>& sockets, ListenerIOMan& ioMan);
    void ResetPersistentConnection(std::vector<int>& sockets);
    bool IsOpen() const { return status == Open; }
    bool IsPersistentConnection(int fd);
    int ReadPersistentConnection(int fd, std::vector<std::uint8_t>& bytes);
    void ClosePersistentConnection(std::vector<int>& sockets, int newStatus);

private:
    std::uint64_t Now() const;
    void Log(const std::string& text);
    void LogDebug(const std::string& text);
    void OpenPersistentConnection(std::vector<int>& sockets);
    void CheckPersistentConnection(std::vector<int>& sockets);
    void ReopenPersistentConnection(std::vector<int>& sockets);

    Clock clock;
    std::atomic<PersistentConnectionStatus> status{Closed};
    std::atomic<bool> reachablePing{false};
    std::atomic<bool> enabled{false};
    std::atomic<std::uint64_t> prepareTime{0};
    mutable std::mutex configurationLock;
    PersistentConnectionData configuration;
    std::unique_ptr<PersistentConnector> connector;
    std::atomic<ListenerIOMan*> logSink{nullptr};
    std::atomic<std::uint64_t> lastRetryTime{0};
    std::atomic<std::uint32_t> retryCount{0};
    std::atomic<std::uint64_t> lastHeartbeatTime{0};
    std::atomic<std::uint32_t> heartbeatInterval{0};
    std::atomic<std::uint32_t> missedHeartbeats{0};
    std::atomic<int> keptListener{-1};
    SharingPtr<SocketUnified> socket;
    // The open connection's TLS session; the listener's thread alone uses it.
    std::unique_ptr<TlsConnection> session;
};
