// VornhiveDownloadCache: the cache of downloads that this agent shares with peer agents on its
// subnet. This first form shares nothing: it keeps the deployment id of the action site, the
// peer-sharing settings it was last given and the flag that lets it answer peers, which stays
// false. The operations are virtual so that a test can install a cache of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The peer-sharing settings, taken from the options by the caller.
struct PeerCacheSettings {
    bool enabled = false;
};

class VornhiveDownloadCache {
public:
    VornhiveDownloadCache() = default;
    virtual ~VornhiveDownloadCache();
    VornhiveDownloadCache(const VornhiveDownloadCache&) = delete;
    VornhiveDownloadCache& operator=(const VornhiveDownloadCache&) = delete;

    // The installed cache; the agent's own, made on the first call, until one is installed.
    static VornhiveDownloadCache& The();
    // Puts `cache` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(VornhiveDownloadCache* cache);

    // Start-up configuration, and again when the settings changed.
    virtual void ConfigurePeerCache(const PeerCacheSettings& settings);
    virtual void ReconfigurePeerCache(const PeerCacheSettings& settings);
    PeerCacheSettings GetSettings() const;

    // The deployment id from the action-site masthead.
    virtual void UpdateDeploymentId(std::string_view id);
    std::string GetDeploymentId() const;

    // A peer-cache notice from the relay: its text, two numbers and the first `second` bytes of
    // `data`. This form shares nothing, so the notice changes nothing.
    virtual void ReceivedCommand(std::string_view /*text*/, std::uint32_t /*first*/,
                                 std::uint32_t /*second*/, const std::uint8_t* /*data*/) {}
    // Whether this agent shares downloads with its peers; not yet.
    virtual bool IsPeerClientActive() const { return false; }
    // A file with this hash has entered the peer cache; nothing listens yet.
    virtual void PeerDownloadFileComplete(std::string_view /*hashValue*/) {}

    // Whether the cache may answer peers.
    bool MayAnswerPeers() const { return mayAnswerPeers; }
    void SetMayAnswerPeers(bool value) { mayAnswerPeers = value; }

private:
    std::atomic<bool> mayAnswerPeers{false};
    mutable std::mutex lock;
    PeerCacheSettings settings;
    std::string deploymentId;
};
