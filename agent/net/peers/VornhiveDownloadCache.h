// VornhiveDownloadCache: the cache of downloads that this agent shares with peer agents on its
// subnet. It keeps one request per wanted file hash with the state of the search for peers, runs
// the election in which agents wanting the same file decide (by priority, then by the lower
// computer id) which one fetches it from the relay, answers peers from its cache folder, learns
// which peers offer a file and gives download jobs the URL of one. Datagrams go out through a
// transport the agent installs; the clock, the sleep and the random draws can be replaced.
// The operations are virtual so that a test can install a cache of its own.
#pragma once

#include "agent/net/peers/VornhiveDownloadConfiguration.h"
#include "agent/net/peers/VornhivePeerMessage.h"
#include "agent/net/peers/VornhiveTargetRequest.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The states of a file request; 1, 3 and 4 are also the kinds of the peer datagrams.
enum VornhiveTargetRequestStatus : std::int32_t {
    Eligibility = 1,
    WaitingRemote = 2,
    Downloading = 3,
    Available = 4,
};

// The state of an action's peer job.
enum VornhiveJobStatus : std::int32_t {
    JobUnknown = 0,
    JobProcessing = 1,
    JobUpstreamDownload = 2,
    JobPeerDownload = 3,
    JobBlocked = 4,
    JobGaveUp = 5,
    JobFailed = 6,
};

// An action's peer job: its status, the hashes of its files and the count of its files
// without hash, and how often its peer download was retried.
struct VornhiveTargetAction {
    VornhiveJobStatus status = JobProcessing;
    std::set<std::string, std::less<>> requestedFiles;
    std::uint16_t noHashFiles = 0;
    std::uint16_t retries = 0;
    void AddRequestedFile(std::string_view hash) { requestedFiles.emplace(hash); }
};

// The peer-sharing settings, read from the options by the agent.
struct PeerCacheSettings {
    bool enabled = false;
    bool passive = false;
    bool broadcast = false;
    bool useNoSpaceDownload = false;
    // A relay, server or plug-in portal installed on this computer disables peer sharing.
    bool localServices = false;
    std::int32_t priority = 100;
    std::uint64_t computerId = 0;
    std::uint16_t listenPort = 52311;
    ResolveHostAddressesOrderingMode familyMode = ResolveHostAddressesOrderingMode::IPV4ThenIPV6;
    std::uint32_t retryLimit = 6;
    std::int32_t multicastIntervalMs = 10;
    std::uint32_t responseTimeoutSeconds = 30;
    std::uint32_t waitingRemoteTimeoutSeconds = 300;
    std::int32_t sendDownloadTimeoutSeconds = 120;
    std::string excludedSubnetList;
    // The download jobs' retry interval: a peer that answered busy is passed over for this long
    // after its last busy answer.
    std::uint32_t retryIntervalMinutes = 1;
    // The folder of the shared files, each named by its hash.
    std::string cacheFolder;
};

// The interface that multicasts go out on and join on (index 0: the system's choice).
struct VornhiveInterface {
    std::int32_t index = 0;
    IPAddressUnified address;
};

// Where peer datagrams go: one peer, the multicast groups ff02::75 and 224.0.0.75 (as the
// address-family mode allows), or every broadcast address. Failures are the transport's to log.
class VornhivePeerTransport {
public:
    virtual ~VornhivePeerTransport() = default;
    virtual void SendToPeer(std::string_view address, const std::vector<std::uint8_t>& datagram,
                            std::uint16_t port) = 0;
    virtual void SendMulticast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                               ResolveHostAddressesOrderingMode mode,
                               const VornhiveInterface& through) = 0;
    virtual void SendBroadcast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                               const std::vector<IPAddressUnified>& addresses) = 0;
};

// The agent's own transport: a UDP socket per datagram; failures go to the debug log, and no
// send lets an exception out.
class VornhiveSocketTransport final : public VornhivePeerTransport {
public:
    explicit VornhiveSocketTransport(std::function<void(std::string_view)> debugLog)
        : debugLog_(std::move(debugLog)) {}
    void SendToPeer(std::string_view address, const std::vector<std::uint8_t>& datagram,
                    std::uint16_t port) override;
    void SendMulticast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                       ResolveHostAddressesOrderingMode mode,
                       const VornhiveInterface& through) override;
    void SendBroadcast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                       const std::vector<IPAddressUnified>& addresses) override;

private:
    // What the sends do; the public ones catch whatever these throw.
    void SendToGroups(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                      ResolveHostAddressesOrderingMode mode,
                      const VornhiveInterface& through) const;
    void SendToBroadcastAddresses(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                                  const std::vector<IPAddressUnified>& addresses) const;
    void Log(const std::string& text) const;
    // The line of a failed send, its three parts joined; a log that fails on it too loses it.
    void LogFailure(std::string_view head, std::string_view address = {},
                    std::string_view tail = {}) const;
    std::function<void(std::string_view)> debugLog_;
};

// The debug-log line of one multicast send to the group of `family` ("ipv6" or "ipv4") that sent
// `sent` of `expected` bytes; -1 failed with the error number `error`.
std::string MulticastSendLine(std::string_view family, long sent, std::size_t expected, int error);

class VornhiveDownloadCache : public VornhiveDownloadConfiguration {
public:
    VornhiveDownloadCache();
    ~VornhiveDownloadCache() override;
    VornhiveDownloadCache(const VornhiveDownloadCache&) = delete;
    VornhiveDownloadCache& operator=(const VornhiveDownloadCache&) = delete;

    // The installed cache; the agent's own, made on the first call, until one is installed.
    static VornhiveDownloadCache& The();
    // Puts `cache` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(VornhiveDownloadCache* cache);

    // Start-up configuration: everything, unless local services disable sharing. A time-out
    // pair whose waiting-remote time is not above twice the send-download time is ignored. The
    // deployment id is 0 again until the agent gives the masthead's.
    virtual void ConfigurePeerCache(const PeerCacheSettings& settings);
    // Later: only the passive flag, priority, multicast interval, response time-out and the
    // no-space download flag change.
    virtual void ReconfigurePeerCache(const PeerCacheSettings& settings);
    // The computer id and listen port that registration gave. An agent's first registration
    // gives both after the cache was configured: from then on the datagrams carry this id and go
    // to this port, peer URLs name it, and only a datagram with this id is this agent's own.
    void UpdateComputerIdentity(std::uint64_t computerId, std::uint16_t listenPort);
    PeerCacheSettings GetSettings() const;

    // The deployment id of the action-site masthead (0: unknown).
    virtual void UpdateDeploymentId(std::uint32_t id);
    std::uint32_t GetDeploymentId() const;
    // The UDP listener is enabled and the agent registered: the cache may send and answer.
    void SetListening(bool value) { listening_ = value; }
    bool MayAnswerPeers() const { return listening_; }
    void SetMayAnswerPeers(bool value) { listening_ = value; }

    // A received peer datagram: the sender's address text, the kind and the payload bytes. An
    // unreadable payload is logged and never looked up or answered; this agent's own datagrams
    // and those of another deployment are dropped unlogged.
    virtual void ReceivedCommand(std::string_view sender, std::uint32_t kind, std::uint32_t length,
                                 const std::uint8_t* data);
    // Enabled and not passive.
    virtual bool IsPeerClientActive() const;
    // A file with this hash has entered the cache folder: the request becomes Available and the
    // peers are told.
    virtual void PeerDownloadFileComplete(std::string_view hashValue);

    // Records the request for the action; a file new to the cache is asked of the peers.
    void AskPeersForTarget(VornhiveTargetRequest& request, std::uint64_t actionId);
    // The time-out of the request's state has passed.
    bool CheckRequestStatusTimeout(const VornhiveTargetRequest& request);
    // How long the request's file is waited for on another peer's download at most, counted from
    // the first wait: the waiting-remote time-out and the time the file's size takes at the
    // peers' floor rate, in whole seconds.
    std::int64_t WaitingRemoteBoundSeconds(const VornhiveTargetRequest& request) const;

    void ReceivedDownloadRequest(std::string_view sender, const UDPPeerMessagePayload& payload);
    void ReceivedPeerDownloadingFile(std::string_view sender, const UDPPeerMessagePayload& payload);
    void ReceivedFileAvailableOnPeer(std::string_view sender, const UDPPeerMessagePayload& payload);

    bool GetDownloadURL(std::string_view hash, URL& url) const override;
    void RemovePeerFromList(const URL& url, std::string_view hash) const override;
    // Busy answers count on the cache's clock against the waiting-remote time-out.
    bool PeerAnsweredBusy(const URL& url, std::string_view hash) const override;
    // _ZELClient_Vornhive_ResponseTimeoutSeconds.
    TimeInterval PeerResponseTimeout() const override;

    // The answers to peers' requests, which anyone may send from an address of their choosing:
    // as many as cPeerAnswersAtOnce at once, then one every cPeerAnswerSpacing, at most
    // cPeerAnswersPerMinute in any minute. A request past them goes unanswered, as one lost on
    // the way would (its sender fetches the file itself after its response time-out), and those
    // are counted in one line a minute.
    static constexpr std::uint32_t cPeerAnswersAtOnce = 100;
    static constexpr TimeInterval cPeerAnswerSpacing = TimeInterval::Millisecond() * 50;
    static constexpr std::uint32_t cPeerAnswersPerMinute =
        cPeerAnswersAtOnce + static_cast<std::uint32_t>(TimeInterval::Minute().Microseconds() /
                                                        cPeerAnswerSpacing.Microseconds());

    // Datagrams: unicast to one peer, an answer to its request (never from a passive or
    // non-listening agent, and within the answers' allowance), and paced multicast or broadcast
    // (a passive agent sends kind 1 only).
    void SendPeerMessage(std::string_view address, std::string_view hash,
                         VornhiveTargetRequestStatus kind);
    void SendMulticastRequest(std::string_view hash, VornhiveTargetRequestStatus kind,
                              bool passiveForm);
    // Waits so that multicasts keep their gaps: none after 60 s of quiet, then 100 ms, 50 ms and
    // the multicast interval.
    void SlowdownMulticastMessages();
    bool DiscardMessage(const UDPPeerMessagePayload& payload) const;

    // The action jobs (queries on an unknown action answer JobUnknown, 0, empty or false; the
    // queries that check the enabled flag answer so while sharing is disabled).
    VornhiveJobStatus IsVornhiveAction(std::uint64_t actionId) const;
    VornhiveJobStatus GetActionJobStatus(std::uint64_t actionId) const;
    void SetActionJobStatus(std::uint64_t actionId, VornhiveJobStatus status);
    void AddVornhiveAction(std::uint64_t actionId);
    void AddActionNoHashFiles(std::uint64_t actionId);
    // The number of the action's files: its hashes and its files without hash.
    std::uint32_t GetPeerFilesSize(std::uint64_t actionId) const;
    // The action's hashes that have a request, in hash order; only the Available ones unless
    // `allFiles`.
    std::vector<std::string> GetVornhiveAvailableFiles(std::uint64_t actionId, bool allFiles) const;
    // Detaches the action from its requests (a request left without actions goes) and forgets
    // its files; its status and retry count stay.
    void ClearActionTargetList(std::uint64_t actionId);
    void DeleteActionFromCache(std::uint64_t actionId);
    // Removes the requests of every file of the action, shared ones too; the action keeps its
    // record and its list of files.
    void RemoveAllActionFiles(std::uint64_t actionId);
    bool NeedsPeerProcessing(std::uint64_t actionId);
    bool IsPeerProcessingAction(std::uint64_t actionId) const;
    bool IsPeerProcessingDownloads(std::uint64_t actionId) const;
    bool IsPeerRemoveList(std::uint64_t actionId) const;
    // True (counting the retry) while the action has retries left of the retry limit.
    bool VornhiveNeedsRetry(std::uint64_t actionId);
    // The action's status becomes JobBlocked, its requests go, and the whole cache turns passive.
    void SetVornhiveDownloadBlocked(std::uint64_t actionId);
    // JobFailed; true when a peer was offering one of its files.
    bool VornhiveDownloadFailed(std::uint64_t actionId);
    // Whether the action's peer phase is over (then JobUpstreamDownload or JobPeerDownload); moves
    // requests on by their time-outs and asks again for those that waited too long.
    bool ActionPeerStatus(std::uint64_t actionId);
    // Re-announces (kind 3) each file the action downloads itself once its send-download time-out
    // has passed; the number announced.
    std::uint32_t PeerUpdateDownloadStatus(std::uint64_t actionId);

    // Selects the interface whose address is `localAddress` (the agent's end of its relay
    // connection) and its subnet; no match selects none.
    virtual void SetIfIndexFromSocket(std::string_view localAddress);
    // For each listener socket: disables sharing when the selected subnet is excluded, then joins
    // the multicast group of the socket's family; and leaves it again.
    virtual void JoinMulticastGroupIfNeeded(int fd);
    virtual void CleanMulticastGroup(int fd);
    // Collects the broadcast address of every IPv4 interface that has one.
    void SetupBroadcast();
    VornhiveInterface SelectedInterface() const;
    // The selected subnet as "{address}/{prefix length}"; empty when none is selected.
    std::string SelectedSubnet() const;

    // The request of `hash`, when there is one (a copy).
    NullOr<VornhiveTargetRequest> Request(std::string_view hash) const;

    // What the cache runs on; each has the agent's own by default (the logs go nowhere until the
    // agent sets them).
    void SetTransport(VornhivePeerTransport* transport) {
        transport_ = transport != nullptr ? transport : &socketTransport_;
    }
    void SetLogs(std::function<void(std::string_view)> agentLog,
                 std::function<void(std::string_view)> debugLog);
    void SetClock(std::function<Instant()> clock) { clock_ = std::move(clock); }
    void SetSleep(std::function<void(std::int64_t milliseconds)> sleep) {
        sleep_ = std::move(sleep);
    }
    void SetRandom(std::function<std::uint32_t()> random32) { random32_ = std::move(random32); }

protected:
    // The agent log (and the debug log), and the debug log alone.
    void LogMessage(std::string_view text) const;
    void LogDebugMessage(std::string_view text) const;

private:
    // One setting, read under the lock.
    template <class T>
    T Setting(T PeerCacheSettings::*member) const {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        return settings_.*member;
    }
    // Another peer downloads the request's file: the request waits for it (renewing its time when
    // `renew`), unless its waits have reached their bound, when this agent downloads the file
    // itself. The caller holds the lock.
    void WaitForRemote(VornhiveTargetRequest& request, bool renew);
    // At the bound of its waits the request becomes Downloading; true then. The caller holds
    // the lock.
    bool EndWaitAtBound(VornhiveTargetRequest& request);
    std::string BuildPeerMessage(std::string_view hash) const;
    std::vector<std::uint8_t> Datagram(std::string_view hash, VornhiveTargetRequestStatus kind,
                                       std::uint32_t priority);
    bool InCacheFolder(std::string_view hash) const;
    // Whether an answer to a peer may go now; counts the one withheld when not.
    bool TakeAnswer();
    std::uint32_t OwnPriority() const;
    // Read under the lock: registration may change them while another thread sends.
    std::uint16_t PeerPort() const;

    // Guards the settings, the deployment id and the tables. No datagram is sent while it is
    // held: what is to be sent is collected under it and sent after it is released.
    mutable std::recursive_mutex lock_;
    PeerCacheSettings settings_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> passive_{false};
    std::atomic<bool> listening_{false};
    std::uint32_t deploymentId_ = 0;
    mutable std::map<std::string, VornhiveTargetRequest, std::less<>> requests_;
    std::map<std::uint64_t, VornhiveTargetAction> actions_;
    // The pacing of multicasts, shared by the threads that send them.
    std::mutex pacingLock_;
    std::int32_t sendCounter_ = 0;
    Instant lastSend_;
    // The answers to peers given and withheld.
    std::mutex answersLock_;
    PacedAllowance answers_{cPeerAnswersAtOnce, cPeerAnswerSpacing};
    DropTally withheldAnswers_;

    mutable std::mutex selectionLock_;
    VornhiveInterface selected_;
    std::string selectedSubnet_;
    std::vector<IPAddressUnified> broadcastAddresses_;

    VornhiveSocketTransport socketTransport_;
    VornhivePeerTransport* transport_ = &socketTransport_;
    std::function<void(std::string_view)> agentLog_, debugLog_;
    std::function<Instant()> clock_;
    std::function<void(std::int64_t)> sleep_;
    std::function<std::uint32_t()> random32_;
};
