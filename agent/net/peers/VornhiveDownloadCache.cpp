// The peer download cache: configuration, the file requests and their election, the answers to
// peers' datagrams, and the sending of datagrams with their pacing.
#include "agent/net/peers/VornhiveDownloadCache.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/net/IPAddressText.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace {

// Quiet time after the last multicast slot, 60 s in microseconds. Once more than this has passed,
// SlowdownMulticastMessages lets a message go at once and starts its short gaps over.
constexpr std::int64_t quietMicroseconds = 60'000'000;

// The pointer lives in a function-local static, so it is initialised before its first use whatever
// the order of static construction. It is returned by reference so that Install writes the same
// slot that The reads.
VornhiveDownloadCache*& InstalledVornhiveDownloadCache() {
    static VornhiveDownloadCache* cache = nullptr;
    return cache;
}

std::string TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The address of the peer that `url` names, as its text (a zone after "%").
std::string PeerHost(const URL& url) {
    // In a URL the "%" before an IPv6 zone is itself escaped as "%25", so "fe80::1%25eth0" has to
    // become "fe80::1%eth0" to be usable as an address text. Only the first occurrence is
    // replaced, and a host without a zone passes unchanged.
    std::string host = UTF8ToStd(URLInfo(url).UnbracketedHost());
    if (const std::size_t zone = host.find("%25"); zone != std::string::npos)
        host.replace(zone, 3, "%");
    return host;
}

std::string Described(const UDPPeerMessagePayload& payload) {
    return "peer " + std::to_string(payload.clientId) + " with priority " +
           std::to_string(payload.priority);
}

} // namespace

// The transport's logger captures this object, so the object has to stay where it was built. It
// works before SetLogs is called because LogDebugMessage tests for an empty function. Clock, sleep
// and random source are held as functions, and the time-outs, pacing and peer choice below go
// through them rather than to the system directly.
VornhiveDownloadCache::VornhiveDownloadCache()
    : socketTransport_([this](std::string_view text) { LogDebugMessage(text); }),
      clock_([] { return Instant::Now(); }),
      sleep_([](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      random32_([] { return SecureRandom32(); }) {}

VornhiveDownloadCache::~VornhiveDownloadCache() = default;

VornhiveDownloadCache& VornhiveDownloadCache::The() {
    // Built on the first call, even if another cache is installed by then.
    static VornhiveDownloadCache own;
    VornhiveDownloadCache* installed = InstalledVornhiveDownloadCache();
    return installed != nullptr ? *installed : own;
}

// Takes no ownership: the installed object must outlive its use through The. Passing nullptr
// brings back the built-in instance.
void VornhiveDownloadCache::Install(VornhiveDownloadCache* cache) {
    InstalledVornhiveDownloadCache() = cache;
}

void VornhiveDownloadCache::SetLogs(std::function<void(std::string_view)> agentLog,
                                    std::function<void(std::string_view)> debugLog) {
    agentLog_ = std::move(agentLog);
    debugLog_ = std::move(debugLog);
}

// Agent log lines are repeated in the debug log, so a message needs only one of the two calls.
// Either sink may be unset.
void VornhiveDownloadCache::LogMessage(std::string_view text) const {
    if (agentLog_) agentLog_(text);
    LogDebugMessage(text);
}

void VornhiveDownloadCache::LogDebugMessage(std::string_view text) const {
    if (debugLog_) debugLog_(text);
}

// Takes over a full set of settings, except that an installed Relay switches the cache off and
// returns before the stored settings are touched.
void VornhiveDownloadCache::ConfigurePeerCache(const PeerCacheSettings& given) {
    if (given.localServices) {
        LogMessage("Vornhive: a Relay is installed on this client, disabling vornhive.");
        enabled_ = false;
        return;
    }
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        // Until the agent reads the action-site masthead.
        deploymentId_ = 0;
        // Needed only to restore the two time-outs if the new pair is refused.
        const PeerCacheSettings kept = settings_;
        settings_ = given;
        // The wait for a remote download must be longer than twice the send-download time-out:
        // with 60 s for the latter, 120 is refused and 121 accepted. The cast makes the doubling
        // 64-bit, so a large setting cannot wrap round and pass.
        const bool validPair = given.waitingRemoteTimeoutSeconds >
                               2 * static_cast<std::int64_t>(given.sendDownloadTimeoutSeconds);
        if (!validPair) {
            LogMessage(
                "Vornhive: WaitingRemote and SendDownloadTimeout set to invalid values: ignoring.");
            // Only this pair falls back to the former values; the rest of the given settings stays
            // in force.
            settings_.waitingRemoteTimeoutSeconds = kept.waitingRemoteTimeoutSeconds;
            settings_.sendDownloadTimeoutSeconds = kept.sendDownloadTimeoutSeconds;
        }
    }
    // These two flags are kept apart from settings_, and the methods below consult the flags.
    // GetSettings copies them over the stored values.
    enabled_ = given.enabled;
    passive_ = given.passive;
    // Stands before the enabled test, so a disabled cache with broadcast set runs it too.
    if (given.broadcast) SetupBroadcast();
    if (!given.enabled) return;
    LogMessage("Vornhive: configure vornhive: Enabled: " + TrueFalse(given.enabled) +
               "; IsPassive: " + TrueFalse(given.passive) +
               "; Priority: " + std::to_string(given.priority) +
               "; Timeout: " + std::to_string(given.responseTimeoutSeconds));
    if (!given.excludedSubnetList.empty())
        LogMessage("Vornhive: Excluded Subnet List: " + given.excludedSubnetList);
}

// Changes only the settings named here. The cache folder, broadcast mode, excluded subnets,
// computer id, port and the checked pair of time-outs keep their values, and a disabled cache is
// not enabled by this call.
void VornhiveDownloadCache::ReconfigurePeerCache(const PeerCacheSettings& given) {
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        settings_.passive = given.passive;
        settings_.priority = given.priority;
        settings_.multicastIntervalMs = given.multicastIntervalMs;
        settings_.responseTimeoutSeconds = given.responseTimeoutSeconds;
        settings_.useNoSpaceDownload = given.useNoSpaceDownload;
        settings_.retryIntervalMinutes = given.retryIntervalMinutes;
    }
    passive_ = given.passive;
    if (!enabled_) return;
    LogMessage("Vornhive: configure vornhive: Enabled: True; IsPassive: " +
               TrueFalse(given.passive) + "; Priority: " + std::to_string(given.priority) +
               "; Timeout: " + std::to_string(given.responseTimeoutSeconds));
    // Read from the stored settings, because the list in the given ones is not taken over here.
    const std::string excluded = Setting(&PeerCacheSettings::excludedSubnetList);
    if (!excluded.empty()) LogMessage("Vornhive: Excluded Subnet List: " + excluded);
}

void VornhiveDownloadCache::UpdateComputerIdentity(std::uint64_t computerId,
                                                   std::uint16_t listenPort) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    settings_.computerId = computerId;
    settings_.listenPort = listenPort;
}

std::uint16_t VornhiveDownloadCache::PeerPort() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return settings_.listenPort;
}

// Returns a copy, so the caller can read it without the lock. The flags are laid over it because
// they can differ from settings_: after a Relay was found, settings_.enabled may still be true
// while enabled_ is false.
PeerCacheSettings VornhiveDownloadCache::GetSettings() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    PeerCacheSettings settings = settings_;
    settings.enabled = enabled_;
    settings.passive = passive_;
    return settings;
}

// ConfigurePeerCache sets the id back to 0, and while it is 0 DiscardMessage does not filter by
// deployment. The id therefore has to be given again after each such configuration.
void VornhiveDownloadCache::UpdateDeploymentId(std::uint32_t id) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    deploymentId_ = id;
}

std::uint32_t VornhiveDownloadCache::GetDeploymentId() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return deploymentId_;
}

bool VornhiveDownloadCache::IsPeerClientActive() const {
    return enabled_ && !passive_;
}

// An invalid payload is not discarded here, so it goes on to its handler, which logs the failure
// and returns. A deployment id of 0 on either side means unknown and lets the message through:
// with an own id of 5, a message from 7 is dropped, while those from 5 and 0 are kept.
bool VornhiveDownloadCache::DiscardMessage(const UDPPeerMessagePayload& payload) const {
    if (!payload.valid) return false;
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Multicast and broadcast datagrams can come back to their sender. Without this test the peer
    // would take part in an election against itself.
    if (payload.clientId == settings_.computerId) return true;
    const std::uint32_t own = deploymentId_;
    return payload.deploymentId != 0 && own != 0 && payload.deploymentId != own;
}

void VornhiveDownloadCache::ReceivedCommand(std::string_view sender, std::uint32_t kind,
                                            std::uint32_t length, const std::uint8_t* data) {
    // A null pointer is read as an empty payload, whatever length came with it.
    const UDPPeerMessagePayload payload = ReadPeerMessage(
        std::string_view(reinterpret_cast<const char*>(data), data == nullptr ? 0 : length));
    if (!payload.valid) LogDebugMessage("Vornhive: Failure reading the Peer message payload.");
    if (DiscardMessage(payload)) return;
    LogDebugMessage("Vornhive: Received peer command " + std::to_string(kind));
    switch (kind) {
    case Eligibility:
        ReceivedDownloadRequest(sender, payload);
        return;
    case Downloading:
        ReceivedPeerDownloadingFile(sender, payload);
        return;
    case Available:
        ReceivedFileAvailableOnPeer(sender, payload);
        return;
    // Other kinds are ignored, with the debug line above as their only trace.
    default:
        return;
    }
}

// Priority 0 doubles as the mark of a passive peer; ReceivedDownloadRequest on the receiving side
// treats it as an asker that does not compete.
std::uint32_t VornhiveDownloadCache::OwnPriority() const {
    return passive_ ? 0u : static_cast<std::uint32_t>(Setting(&PeerCacheSettings::priority));
}

std::string VornhiveDownloadCache::BuildPeerMessage(std::string_view hash) const {
    // The lock is recursive, so methods that take it themselves may be called while it is held.
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return PeerMessagePayloadText(hash, OwnPriority(), settings_.computerId, deploymentId_);
}

// The priority comes from the caller because a request may have to announce 0 although the peer's
// own priority is higher. Only the payload is put together under the lock, so that id and
// deployment belong to the same state.
std::vector<std::uint8_t> VornhiveDownloadCache::Datagram(std::string_view hash,
                                                          VornhiveTargetRequestStatus kind,
                                                          std::uint32_t priority) {
    std::string payload;
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        payload = PeerMessagePayloadText(hash, priority, settings_.computerId, deploymentId_);
    }
    std::vector<std::uint8_t> datagram = BuildPeerDatagram(random32_(), kind, payload);
    LogDebugMessage("Vornhive: Sending peer message " + std::to_string(kind) + " for file " +
                    std::string(hash) + ".");
    return datagram;
}

void VornhiveDownloadCache::SendPeerMessage(std::string_view address, std::string_view hash,
                                            VornhiveTargetRequestStatus kind) {
    // A passive peer answers nobody, not even when it holds the file.
    if (passive_ || !listening_) return;
    // Comes after the test above, so an answer that would not be sent anyway does not use up the
    // allowance for the minute.
    if (!TakeAnswer()) return;
    const std::vector<std::uint8_t> datagram = Datagram(hash, kind, OwnPriority());
    // The unicast send says where it sends.
    transport_->SendToPeer(address, datagram, PeerPort());
}

// Tells whether one more answer may be sent now. A refused answer is counted, and the agent log
// gets a line only when that count returns a number, so a flood of requests does not become a
// flood of log lines.
bool VornhiveDownloadCache::TakeAnswer() {
    std::optional<std::uint64_t> told;
    {
        const std::lock_guard<std::mutex> hold(answersLock_);
        const Instant now = clock_();
        if (answers_.Take(now)) return true;
        told = withheldAnswers_.Count(now);
    }
    // Logged after answersLock_ is released, so other threads do not wait on the log sinks.
    if (told)
        LogMessage("Vornhive: Peer requests not answered, more than " +
                   std::to_string(cPeerAnswersPerMinute) +
                   " came in a minute: " + std::to_string(*told));
    return false;
}

// Sends to all listening peers, by broadcast or multicast as configured. With passiveForm the
// message carries priority 0, which asks for the file without offering to download it. The calling
// thread may sleep here for the pacing, so callers should not hold lock_.
void VornhiveDownloadCache::SendMulticastRequest(std::string_view hash,
                                                 VornhiveTargetRequestStatus kind,
                                                 bool passiveForm) {
    if (!listening_) return;
    // A passive peer may still ask for files, but its announcements of finished downloads end
    // here.
    if (passive_ && kind != Eligibility) return;
    const std::vector<std::uint8_t> datagram =
        Datagram(hash, kind, passiveForm ? 0u : OwnPriority());
    // The datagram is already built, so its contents date from before the wait. The network
    // settings are read afterwards and are current at the time of sending.
    SlowdownMulticastMessages();
    bool broadcast = false;
    std::uint16_t port = 0;
    ResolveHostAddressesOrderingMode familyMode{};
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        broadcast = settings_.broadcast;
        port = settings_.listenPort;
        familyMode = settings_.familyMode;
    }
    if (broadcast) {
        std::vector<IPAddressUnified> addresses;
        {
            // Copied under its own lock, after lock_ has been released, so the two are not nested
            // here and the send runs without either.
            const std::lock_guard<std::mutex> hold(selectionLock_);
            addresses = broadcastAddresses_;
        }
        transport_->SendBroadcast(datagram, port, addresses);
    } else {
        transport_->SendMulticast(datagram, port, familyMode, SelectedInterface());
    }
}

// Spaces out group messages. After a quiet minute one goes at once, the next needs a gap of 100
// ms, the one after it 50 ms, and later ones the configured interval. Example: a message goes at 0
// ms; a call at 10 ms waits 90 and takes slot 100; a call from another thread at 20 ms finds 80 ms
// still to run, needs 50 more, waits 130 and takes slot 150.
void VornhiveDownloadCache::SlowdownMulticastMessages() {
    const std::int64_t interval = Setting(&PeerCacheSettings::multicastIntervalMs);
    std::int64_t wait = 0;
    {
        const std::lock_guard<std::mutex> hold(pacingLock_);
        const Instant now = clock_();
        // Negative when another thread has taken a slot that still lies ahead; the subtraction
        // below then adds the rest of that thread's wait to this one's.
        const std::int64_t passed = now.Microseconds() - lastSend_.Microseconds();
        if (passed > quietMicroseconds) {
            // The immediate message is not counted, so the next one still meets the 100 ms gap.
            lastSend_ = now;
            sendCounter_ = 0;
            return;
        }
        const std::int64_t gap = sendCounter_ == 0 ? 100 : sendCounter_ == 1 ? 50 : interval;
        const std::int64_t passedMs = passed / 1000;
        if (passedMs < gap) wait = gap - passedMs;
        // This sender's slot, taken before it waits: the next sender's gap counts from it, so
        // senders on several threads never wait for the same one.
        lastSend_ = Instant(now.Microseconds() + wait * 1000);
        ++sendCounter_;
    }
    // Senders on other threads are not held up by this one's wait.
    if (wait > 0) sleep_(wait);
}

bool VornhiveDownloadCache::InCacheFolder(std::string_view hash) const {
    // Only a hash of hexadecimal digits reaches here (ReadPeerMessage), so the name stays in
    // the folder.
    const std::string folder = Setting(&PeerCacheSettings::cacheFolder);
    // With an empty folder setting the path below would point to the root directory.
    if (folder.empty() || !IsPeerHash(hash)) return false;
    struct stat status {};
    const std::string path = folder + "/" + std::string(hash);
    // A directory or other special file of that name does not count as a cached file. stat follows
    // symbolic links, so a link to a regular file does.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The first action to need a hash creates the entry and asks the peers; later ones join the entry
// without another message. The map keeps a copy, so later changes of state appear there and not in
// the caller's object; Request returns them.
void VornhiveDownloadCache::AskPeersForTarget(VornhiveTargetRequest& request,
                                              std::uint64_t actionId) {
    LogDebugMessage("Vornhive: Asking for file " + request.hash);
    bool ask = false, passiveForm = false;
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(request.hash);
        if (found == requests_.end()) {
            request.state = Eligibility;
            // Time-outs count on the cache's clock.
            request.time = clock_();
            // The new entry holds the actions that the request already carries; actionId is added
            // only to an entry found earlier.
            requests_.emplace(request.hash, request);
            ask = true;
            // Without room for the file this peer cannot do the download, so it asks with priority
            // 0 and does not win the election.
            passiveForm = settings_.useNoSpaceDownload && !request.enoughSpace;
        } else {
            found->second.AddAction(actionId);
        }
        actions_[actionId].AddRequestedFile(request.hash);
    }
    // Sent after the lock is released, because the pacing can sleep and would hold up the handling
    // of peers' answers.
    if (ask) SendMulticastRequest(request.hash, Eligibility, passiveForm);
}

// The limit depends on the state: one each for WaitingRemote and Downloading, and the response
// time-out for the others. It counts from request.time, and reaching it exactly is enough: with 5
// s, 4,999,999 microseconds give false and 5,000,000 give true. The state is not changed here.
bool VornhiveDownloadCache::CheckRequestStatusTimeout(const VornhiveTargetRequest& request) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    std::int64_t seconds = settings_.responseTimeoutSeconds;
    std::string reached =
        "Vornhive: timeout reached waiting for response from peers during eligibility phase.";
    if (request.state == WaitingRemote) {
        seconds = settings_.waitingRemoteTimeoutSeconds;
        reached = "Vornhive: timeout reached while waiting for file availability on remote peer.";
    } else if (request.state == Downloading) {
        seconds = settings_.sendDownloadTimeoutSeconds;
        reached = "Vornhive: timeout reached while downloading file.";
    }
    if (clock_().Microseconds() - request.time.Microseconds() < seconds * 1'000'000) return false;
    LogDebugMessage(reached + " Timeout is set to " + std::to_string(seconds) + " seconds.");
    return true;
}

// The longest total wait for peers: the seconds the file takes at the floor rate, rounded up, plus
// the remote time-out. A file of ten times the floor rate plus one byte, with a time-out of 120 s,
// gives 11 + 120 = 131 s.
std::int64_t
VornhiveDownloadCache::WaitingRemoteBoundSeconds(const VornhiveTargetRequest& request) const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::uint64_t atFloor = request.size / cPeerFloorBytesPerSecond +
                                  (request.size % cPeerFloorBytesPerSecond != 0 ? 1 : 0);
    // Far beyond any wait; with the setting's largest time-out (3600 s) the bound in microseconds
    // stays a 64-bit number.
    constexpr std::uint64_t most = std::uint64_t(INT64_MAX) / 1'000'000 - 4000;
    return static_cast<std::int64_t>(std::min(atFloor, most)) +
           settings_.waitingRemoteTimeoutSeconds;
}

// Turns a wait that has reached its bound into this peer's own download and returns true. A
// request that has not waited yet has no start time and is left alone.
bool VornhiveDownloadCache::EndWaitAtBound(VornhiveTargetRequest& request) {
    if (!request.firstWait) return false;
    const std::int64_t bound = WaitingRemoteBoundSeconds(request);
    const Instant now = clock_();
    if (now.Microseconds() - request.firstWait->Microseconds() < bound * 1'000'000) return false;
    request.state = Downloading;
    request.time = now;
    LogDebugMessage("Vornhive: File " + request.hash + " was waited for on peers for " +
                    std::to_string(bound) + " seconds: this peer downloads it itself.");
    return true;
}

// Two clocks run here. request.time can be renewed by news from a peer, while firstWait is set
// once and limits the whole wait. With a bound of 130 s, news at 60 and 120 s renews the wait, but
// news at 130 s or later moves the request to Downloading.
void VornhiveDownloadCache::WaitForRemote(VornhiveTargetRequest& request, bool renew) {
    if (!request.firstWait) {
        request.firstWait = clock_();
        LogDebugMessage("Vornhive: File " + request.hash + " is waited for on peers for at most " +
                        std::to_string(WaitingRemoteBoundSeconds(request)) + " seconds.");
    }
    // Has to come before the state is set, or each new message would put the request back to
    // waiting beyond its bound.
    if (EndWaitAtBound(request)) return;
    request.state = WaitingRemote;
    // Without renewal the time-out goes on counting from the earlier time, here usually the moment
    // of asking.
    if (renew) request.time = clock_();
}

// Answers a peer that asks for a file. A cached file is offered at once; otherwise an open request
// decides who downloads. The higher priority wins, and on a tie the lower computer id. With
// priority 3 on both sides and ids 100 and 200, peer 200 waits on hearing 100, and peer 100
// answers Downloading on hearing 200, so both reach the same result.
void VornhiveDownloadCache::ReceivedDownloadRequest(std::string_view sender,
                                                    const UDPPeerMessagePayload& payload) {
    if (!payload.valid) {
        LogDebugMessage("Vornhive: Failure reading the Peer message payload during "
                        "ReceivedDownloadRequest processing.");
        return;
    }
    // An exception from one datagram is logged below and does not reach the caller of
    // ReceivedCommand.
    try {
        LogDebugMessage("Vornhive: Received peer request for file " + payload.hash + " " +
                        Described(payload) + ".");
        if (InCacheFolder(payload.hash)) {
            SendPeerMessage(sender, payload.hash, Available);
            return;
        }
        // The decision is made under the lock and the answer sent after its release, so network
        // and log calls do not block other users of the requests.
        bool answer = false;
        {
            const std::lock_guard<std::recursive_mutex> hold(lock_);
            const auto found = requests_.find(payload.hash);
            if (found == requests_.end()) return;
            VornhiveTargetRequest& request = found->second;
            if (request.state == Eligibility) {
                const bool fits = !settings_.useNoSpaceDownload || request.enoughSpace;
                // A peer without room counts as priority 0, so any asker that is not passive
                // outranks it.
                const std::uint32_t own = fits ? static_cast<std::uint32_t>(settings_.priority) : 0;
                // An asker with priority 0 does not compete, so this peer's request stays in
                // Eligibility and the asker can be told to wait.
                if (payload.priority == 0) {
                    LogDebugMessage(
                        "Vornhive: Requesting peer is in passive mode, ignoring request.");
                    answer = true;
                } else if (passive_) {
                    // The asker has only made its request and has not confirmed a download, so the
                    // time is not renewed. Its Downloading message does that.
                    WaitForRemote(request, false);
                    LogDebugMessage("Vornhive: This peer is in passive mode, just waiting for "
                                    "remote download.");
                } else if (payload.priority > own) {
                    WaitForRemote(request, false);
                    LogDebugMessage("Vornhive: This peer has lower priority, just waiting for "
                                    "remote download.");
                } else if (payload.priority == own && payload.clientId < settings_.computerId) {
                    WaitForRemote(request, false);
                    LogDebugMessage("Vornhive: This peer has same priority, but higher id, just "
                                    "waiting for remote download.");
                } else {
                    answer = true;
                }
            } else if (request.state == Downloading) {
                answer = true;
            }
            // Overrides the choices above: a peer without room must not claim a download, or
            // others would wait for a file it cannot deliver.
            if (settings_.useNoSpaceDownload && !request.enoughSpace) answer = false;
        }
        if (!answer || passive_) return;
        SendPeerMessage(sender, payload.hash, Downloading);
        LogDebugMessage("Vornhive: This peer is already downloading the file or has greater "
                        "priority or has the same priority and lower id, stop the remote "
                        "download on client " +
                        std::to_string(payload.clientId) + ".");
    } catch (...) {
        LogDebugMessage("Vornhive: Failure processing the Peer ReceivedDownloadRequest message.");
    }
}

// Each such message from a peer renews the wait, within the bound that WaitForRemote keeps. The
// sender's address is not needed, since there is nothing to fetch from it yet.
void VornhiveDownloadCache::ReceivedPeerDownloadingFile(std::string_view,
                                                        const UDPPeerMessagePayload& payload) {
    if (!payload.valid) {
        LogDebugMessage("Vornhive: Failure reading the Peer message payload during "
                        "ReceivedPeerDownloadingFile processing.");
        return;
    }
    try {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(payload.hash);
        if (found == requests_.end()) return;
        VornhiveTargetRequest& request = found->second;
        // A request that is already Available, or that this peer is downloading itself, keeps its
        // state.
        if (request.state == Eligibility || request.state == WaitingRemote)
            WaitForRemote(request, true);
        LogDebugMessage("Vornhive: File " + payload.hash + " is being downloaded by " +
                        Described(payload) + ".");
    } catch (...) {
        LogDebugMessage(
            "Vornhive: Failure processing the Peer ReceivedPeerDownloadingFile message.");
    }
}

// Adds the sender to the peers that GetDownloadURL can choose from.
void VornhiveDownloadCache::ReceivedFileAvailableOnPeer(std::string_view sender,
                                                        const UDPPeerMessagePayload& payload) {
    if (!payload.valid) {
        LogDebugMessage("Vornhive: Failure reading the Peer message payload during "
                        "ReceivedFileAvailableOnPeer processing.");
        return;
    }
    try {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(payload.hash);
        // A download of this peer's own that is under way is not given up for a peer's offer.
        if (found == requests_.end() || found->second.state == Downloading) return;
        VornhiveTargetRequest& request = found->second;
        // If the address is not added, state and time stay as they were, so the request does not
        // become Available through this message.
        if (!request.AddPeerAddress(StdToUTF8Ref(sender), payload.priority)) return;
        request.state = Available;
        request.time = clock_();
        LogDebugMessage("Vornhive: File " + payload.hash + " is available on " +
                        Described(payload) + ".");
    } catch (...) {
        LogDebugMessage(
            "Vornhive: Failure processing the Peer ReceivedFileAvailableOnPeer message.");
    }
}

// The announcement goes out even when no request for the hash is on record. It follows the release
// of the lock, because SendMulticastRequest may sleep.
void VornhiveDownloadCache::PeerDownloadFileComplete(std::string_view hashValue) {
    if (!enabled_ || hashValue.empty()) return;
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(hashValue);
        if (found != requests_.end()) {
            found->second.state = Available;
            found->second.busySince.clear();
        }
    }
    SendMulticastRequest(hashValue, Available, false);
}

// Chooses one of the peers that hold the file. False means that the hash is empty or unknown, the
// file is not Available or no peer can be used now; url is written only on success.
bool VornhiveDownloadCache::GetDownloadURL(std::string_view hash, URL& url) const {
    if (hash.empty()) return false;
    std::string text;
    {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(hash);
        if (found == requests_.end() || found->second.state != Available) return false;
        // The retry interval is in minutes and widened to 64 bits before the multiplication: 5
        // gives 300 seconds.
        const TimeInterval aside =
            TimeInterval::Second() * (std::int64_t(settings_.retryIntervalMinutes) * 60);
        const NullOr<VornhiveAddress> peer = found->second.GetPeerAddress(
            [this](std::uint32_t total) {
                // Scales a 32-bit random number to an index from 0 to total - 1. With a total of
                // 4, the value 2147483648 is half the range and gives 2, and the largest value
                // gives 3.999..., cut to 3.
                return static_cast<std::uint32_t>(static_cast<double>(random32_()) / 4294967296.0 *
                                                  total);
            },
            clock_(), aside);
        if (peer.IsNull()) return false;
        text = PeerDownloadURLText(peer->address, settings_.listenPort, hash);
    }
    LogMessage("Vornhive: Download peer URL " + text);
    url = URL(StdToUTF8Ref(text));
    return true;
}

// The host is turned back from its URL form into a plain address text, the form in which peers are
// recorded. An unknown hash or an exception ends the call without a sign to the caller.
void VornhiveDownloadCache::RemovePeerFromList(const URL& url, std::string_view hash) const {
    try {
        const std::string host = PeerHost(url);
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(hash);
        if (found == requests_.end()) return;
        found->second.RemovePeerAddress(StdToUTF8Ref(host));
    } catch (...) {
    }
}

// Tells whether the peer has been answering busy for this file longer than the remote waiting
// time-out. An unknown hash or any exception gives false, so the peer is not treated as busy for
// too long. Host and limit are declared outside the try block because the log line after it uses
// them.
bool VornhiveDownloadCache::PeerAnsweredBusy(const URL& url, std::string_view hash) const {
    std::uint32_t limit = 0;
    std::string host;
    try {
        host = PeerHost(url);
        const IPAddressUnified address = UTextToIPAddress(StdToUTF8Ref(host));
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        const auto found = requests_.find(hash);
        if (found == requests_.end()) return false;
        limit = settings_.waitingRemoteTimeoutSeconds;
        if (!found->second.PeerAnsweredBusy(address, clock_(),
                                            TimeInterval::Second() * std::int64_t(limit)))
            return false;
    } catch (...) {
        return false;
    }
    LogDebugMessage("Vornhive: Peer " + host + " has answered busy for file " + std::string(hash) +
                    " for more than " + std::to_string(limit) + " seconds.");
    return true;
}

TimeInterval VornhiveDownloadCache::PeerResponseTimeout() const {
    return TimeInterval::Second() *
           std::int64_t(Setting(&PeerCacheSettings::responseTimeoutSeconds));
}

// Returns a copy taken under the lock, so it can be read freely, but changes to it do not reach
// the stored request. An unknown hash gives null.
NullOr<VornhiveTargetRequest> VornhiveDownloadCache::Request(std::string_view hash) const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto found = requests_.find(hash);
    if (found == requests_.end()) return {};
    return found->second;
}
