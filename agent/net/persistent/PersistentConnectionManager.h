// PersistentConnectionManager: the persistent connection to the parent relay, over which the
// relay tells the agent of new work at once. This first form opens no connection: it keeps the
// enabled flag, the settings it was last configured with, the heartbeats and the flag that a
// reachability ping arrived. The flags are read and written from the main thread and the
// user-interface manager's thread, so each is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

// The settings of the persistent connection, taken from the options by the caller.
struct PersistentConnectionData {
    bool enabled = false;
    std::uint16_t listenPort = 0;
    std::uint64_t computerId = 0;
    std::uint8_t retryLimit = 4;
    std::uint32_t retryIntervalSeconds = 180;
};

class PersistentConnectionManager {
public:
    PersistentConnectionManager() = default;
    virtual ~PersistentConnectionManager();
    PersistentConnectionManager(const PersistentConnectionManager&) = delete;
    PersistentConnectionManager& operator=(const PersistentConnectionManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static PersistentConnectionManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(PersistentConnectionManager* manager);

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // Takes the settings; `registered` tells whether the agent may connect now.
    virtual void ConfigurePersistentConnection(const PersistentConnectionData& data,
                                               bool registered);
    PersistentConnectionData GetConfiguration() const;

    // Keeps a UDP listener for the connection's notifications on `port`; false when none could
    // be opened (this form opens none).
    virtual bool StartPersistentUDPListener(std::uint16_t /*port*/) { return false; }

    // A notice for the connection: `text` and the first `length` bytes of `data` go to the
    // relay over it. This form has no connection, so the notice goes nowhere.
    virtual void ForwardMessage(std::string_view /*text*/, std::uint32_t /*length*/,
                                const std::uint8_t* /*data*/) {}
    // The relay asks for the connection to be opened; this form opens none.
    virtual void PreparePersistentConnection() {}

    // The relay's heartbeat came, with its interval.
    virtual void ReceivedHeartbeat(std::uint32_t seconds);
    std::uint32_t GetHeartbeatIntervalSeconds() const { return heartbeatSeconds; }
    std::uint32_t GetHeartbeatCount() const { return heartbeats; }

    // A reachability ping arrived by UDP.
    void SetUDPMessageReceived(bool value) { udpMessageReceived = value; }
    bool GetUDPMessageReceived() const { return udpMessageReceived; }

private:
    std::atomic<bool> enabled{false};
    std::atomic<bool> udpMessageReceived{false};
    std::atomic<std::uint32_t> heartbeatSeconds{0};
    std::atomic<std::uint32_t> heartbeats{0};
    mutable std::mutex configurationLock;
    PersistentConnectionData configuration;
    bool registered = false;
};
