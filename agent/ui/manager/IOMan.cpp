// The user-interface manager's object and thread, its login counts and channel tests, the groups
// of the user-group restrictions, and the bridge from the UDP notification listener.
#include "agent/ui/manager/IOMan.h"

#include "agent/control/ThreadKiller.h"
#include "agent/net/listener/ITListener.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/settings/process/PlatformHooks.h"
#include "agent/ui/manager/IOManActionHistoryLogger.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

// The listener's connection services: whichever persistent connection manager is installed at
// the time of each call, since tests put their own in place and take it away again.
class InstalledConnection final : public ListenerConnectionServices {
public:
    void ResetPersistentConnection(std::vector<int>& sockets) override {
        PersistentConnectionManager::The().ResetPersistentConnection(sockets);
    }
    bool IsUDPListening() override { return PersistentConnectionManager::The().IsUDPListening(); }
    int CopyPersistentUDPListener() override {
        return PersistentConnectionManager::The().CopyPersistentUDPListener();
    }
    void HandleConnection(std::vector<int>& sockets, ListenerIOMan& ioMan) override {
        PersistentConnectionManager::The().HandleConnection(sockets, ioMan);
    }
    bool IsOpen() override { return PersistentConnectionManager::The().IsOpen(); }
    bool IsPersistentConnection(int fd) override {
        return PersistentConnectionManager::The().IsPersistentConnection(fd);
    }
    int ReadPersistentConnection(int fd, std::vector<std::uint8_t>& bytes) override {
        return PersistentConnectionManager::The().ReadPersistentConnection(fd, bytes);
    }
    void ClosePersistentConnection(std::vector<int>& sockets, int status) override {
        PersistentConnectionManager::The().ClosePersistentConnection(sockets, status);
    }
    // The peer cache's multicast membership of the listener's sockets.
    void CleanMulticastGroup(int fd) override {
        VornhiveDownloadCache::The().CleanMulticastGroup(fd);
    }
    void JoinMulticastGroupIfNeeded(int fd) override {
        VornhiveDownloadCache::The().JoinMulticastGroupIfNeeded(fd);
    }
};

ListenerConnectionServices& TheConnection() {
    static InstalledConnection connection;
    return connection;
}

// The command ids that the bridge routes apart from the rest.
constexpr std::uint32_t cWakeFromDeepSleep = 22;
constexpr std::uint32_t cFastQuery = 23;
constexpr std::uint32_t cPushNotification = 24;
constexpr std::uint32_t cForwardOverPersistentConnection = 26;
constexpr std::uint32_t cPersistentConnectionHeartbeat = 27;
constexpr std::uint32_t cPreparePersistentConnection = 28;
constexpr std::uint32_t cPeerCacheNotice = 29;

// The agent's own version, which the user-interface program must carry when it has one.
constexpr FileQuadVersion cCompatibleUIVersion{10, 0, 16, 61};

constexpr int cShutdownWaits = 40;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The comma-separated entries of a restriction, each trimmed.
std::vector<std::string_view> GroupEntries(std::string_view groups) {
    std::vector<std::string_view> entries;
    groups = TrimBlanks(groups);
    while (!groups.empty()) {
        const std::size_t comma = groups.find(',');
        entries.push_back(TrimBlanks(groups.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        groups.remove_prefix(comma + 1);
    }
    return entries;
}

enum class GroupType { none, local, domain, third };

GroupType DetermineGroupType(std::string_view entry) {
    if (entry.size() < 2 || entry[1] != ':') return GroupType::none;
    switch (entry[0]) {
    case 'l':
    case 'L':
        return GroupType::local;
    case 'd':
    case 'D':
        return GroupType::domain;
    case 's':
    case 'S':
        return GroupType::third;
    default:
        return GroupType::none;
    }
}

} // namespace

MessageRequestElement::MessageRequestElement(const MessageRequest& request, std::string group,
                                             bool allowRemote, Instant now)
    : request(request), group(std::move(group)), allowRemote(allowRemote) {
    if (request.timeout) expiry = now + *request.timeout;
}

bool MessageRequestElement::Expired(Instant now) const {
    return expiry && !(now < *expiry);
}

IOMan::IOMan(UIDataQueue& fromMain, UIDataQueue& toMain, UIDataQueue& toControl,
             UIDataQueue& toFastQuery, const IOManSettings& settings, ClientBusyTracker& busy,
             IOManEnvironment environment)
    : fromMain_(fromMain), toMain_(toMain), toControl_(toControl), toFastQuery_(toFastQuery),
      settings_(settings), busy_(busy), environment_(std::move(environment)),
      earliestDeadline_(Instant(std::numeric_limits<std::int64_t>::max())) {
    if (environment_.sessions == nullptr) environment_.sessions = &systemSessions_;
    if (environment_.groups == nullptr) environment_.groups = &systemGroups_;

    if (EqualsIgnoringCase(settings_.enableModeText, "local"))
        enableMode_ = UIEnableModeLocal;
    else if (EqualsIgnoringCase(settings_.enableModeText, "none"))
        enableMode_ = UIEnableModeNone;
    if (EqualsIgnoringCase(settings_.missingHoldModeText, "all"))
        holdMode_ = holdAll;
    else if (EqualsIgnoringCase(settings_.missingHoldModeText, "none"))
        holdMode_ = holdNone;

    // A program without a readable version may run; one with another version may not.
    if (const auto version = TryGetFileQuadVersion(settings_.programLocation, false))
        uiVersionMatches_ = *version == cCompatibleUIVersion;

    if (settings_.openActionHistory) {
        try {
            historyLogger_ = std::make_unique<IOManActionHistoryLogger>(*this);
            actionHistory_ =
                std::make_unique<ActionHistoryIO>(settings_.actionHistoryLocation, *historyLogger_);
        } catch (...) {
            ITListenerLog(StdToUTF8Ref("ActionHistoryIO failed to initialize: " +
                                       UTF8ToStd(MakeDiagnosticMessage().Ref())),
                          false);
        }
    }
    try {
        userSettings_ = std::make_unique<UserSettings>(settings_.userSettingsLocation);
    } catch (...) {
        ITListenerLog(StdToUTF8Ref("UserSettings failed to initialize: " +
                                   UTF8ToStd(MakeDiagnosticMessage().Ref())),
                      false);
    }
    if (!settings_.baseFolderFailure.empty()) LogSessionBaseFolderFailure();
    listener_ = std::make_unique<ITListener>(*this, TheConnection());

    if (!environment_.startThread) return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // A manager without a thread: nothing reaches the user interfaces, and TerminateUI
        // waits its whole time before it destroys it.
    }
}

IOMan::~IOMan() {
    {
        const std::lock_guard<std::mutex> hold(stopLock_);
        stop_ = true;
    }
    stopSignal_.notify_all();
    // The thread uses the manager to its end: it is never left running past its object.
    if (thread_.joinable()) thread_.join();
}

void IOMan::Run() {
    environment_.sessions->Initialize();
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(stopLock_);
            if (stop_) break;
        }
        if (ThreadKiller::IsKilled()) break;
        Pass(environment_.clock());
        SleepLogic();
    }
    Ending();
    environment_.sessions->Shutdown();
    threadFinished_ = true;
}

void IOMan::SleepLogic() {
    std::unique_lock<std::mutex> hold(stopLock_);
    stopSignal_.wait_for(hold, std::chrono::milliseconds(SleepMilliseconds()),
                         [this] { return stop_; });
}

void IOMan::Pass(Instant now) {
    RefreshIOChannels(now);
    InitializeNewIOChannels();
    if (ThreadKiller::IsKilled()) return;
    Process_UIMain_To_IOMan();
    if (ThreadKiller::IsKilled()) return;
    Process_IThread_To_IOMan(now);
    if (ThreadKiller::IsKilled()) return;
    Process_UDP_Messages(now);
    if (ThreadKiller::IsKilled()) return;
    EnforceDeadlines(now);
}

void IOMan::Ending() {
    for (const IOChannelRef& channel : channels_) {
        const IOChannelStatus reason = channel->GetKillReason();
        channel->Kill(IOChannelStatus{IOChannelStatusCode::started, 0, channel->GetTries(),
                                      reason.failedBeforeLaunch});
    }
    for (int wait = 0; wait < cShutdownWaits; ++wait) {
        const bool held = std::any_of(channels_.begin(), channels_.end(),
                                      [](const IOChannelRef& c) { return c->GetRefCount() > 1; });
        if (!held) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    listener_->Shutdown();
}

std::uint32_t IOMan::GetLocalLoginCount() const {
    const AccessLocker locker(lock_);
    return localLoginCount_;
}

std::uint32_t IOMan::GetRemoteLoginCount() const {
    const AccessLocker locker(lock_);
    return remoteLoginCount_;
}

void IOMan::ReportUnsentMessage(std::uint32_t id, std::size_t bytes) {
    ITListenerLog(StdToUTF8Ref("A message of " + std::to_string(bytes) +
                               " bytes for user-interface session " + std::to_string(id) +
                               " was too long to send."),
                  true);
}

void IOMan::SetLoginCounts(std::uint32_t local, std::uint32_t remote) {
    bool logout = false;
    {
        const AccessLocker locker(lock_);
        logout = (local == 0 && localLoginCount_ != 0) || (remote == 0 && remoteLoginCount_ != 0);
        localLoginCount_ = local;
        remoteLoginCount_ = remote;
    }
    if (logout) PostToMain(std::make_unique<UIUserLogoutData>());
}

std::uint32_t IOMan::GetLoginCountOfInterest(bool remote) const {
    // Every channel belongs to a local session.
    if (remote) return 0;
    std::uint32_t count = 0;
    for (const IOChannelRef& channel : channels_) {
        switch (holdMode_) {
        case holdNone:
            count += channel->IsStarted() && channel->GetChildAppState() != 2;
            break;
        case holdFailed:
            count += channel->IsStarted() || channel->Killed();
            break;
        default:
            ++count;
            break;
        }
    }
    return count;
}

std::uint32_t IOMan::GetKilledOrDisabledChannelCount(bool remote) const {
    if (remote || holdMode_ == holdNone) return 0;
    std::uint32_t count = 0;
    for (const IOChannelRef& channel : channels_)
        count += channel->Killed() || (holdMode_ == holdAll && channel->IsDisabled());
    return count;
}

bool IOMan::IsApplicableChannel(const IOChannel* channel, bool /*includeRemote*/,
                                const std::string& groups) const {
    if (channel == nullptr) return false;
    return groups.empty() || IsGroupMember(*channel, groups);
}

bool IOMan::IsGroupMember(const IOChannel& channel, const std::string& groups) const {
    if (groups.empty()) return true;
    std::vector<LocalGroupInfo> list;
    environment_.groups->GetLocalGroupList(-1, list);
    const std::vector<std::string_view> entries = GroupEntries(groups);
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const std::string_view entry = entries[at];
        const GroupType type = DetermineGroupType(entry);
        if (type == GroupType::local) {
            const std::string_view name = entry.substr(2);
            for (const LocalGroupInfo& group : list)
                if (group.localGroup && group.name == name) return true;
        } else if (type == GroupType::domain) {
            // The next entry is the domain group's second part, not an entry of its own.
            if (++at == entries.size()) break;
            const std::string_view second = entries[at];
            if (environment_.groups->IsDomainGroupMember(-1, channel.Id(), second)) return true;
            const std::string_view name = entry.substr(2);
            for (const LocalGroupInfo& group : list)
                if (group.domainGroup && group.name == name && group.secondName == second)
                    return true;
        }
    }
    return false;
}

void IOMan::PostToMain(std::unique_ptr<UIData> item) {
    toMain_.WriteMessage(item);
}

namespace {

// What an item takes of a queue's bytes: itself and its text.
template <class Item>
std::size_t ItemBytes(const std::string& text) {
    return sizeof(BudgetedItem<Item>) + text.size();
}

// Takes the oldest item that holds room in `budget` out of `queue` and destroys it, which gives
// its room back; false when there is none.
bool TakeOldest(UIDataQueue& queue, const QueuedItemBudget& budget) {
    std::unique_ptr<UIData> oldest;
    return queue.TakeFirst([&](const UIData& item) { return HoldsRoomIn(item, budget); }, oldest);
}

} // namespace

void IOMan::ITListenerLog(const UStringRef<UTF8>& text, bool debugOnly) {
    std::string line = UTF8ToStd(text);
    const std::size_t bytes = ItemBytes<UILogData>(line);
    std::unique_ptr<UIData> item = MakeBudgetedItem<UILogData>(
        controlItems_, bytes, TimeObject::NowLocalTime(), std::move(line), debugOnly);
    if (!item)
        return CountDrop(droppedLines_,
                         "Log lines dropped, the main thread has not written those before them");
    toControl_.WriteMessage(item);
}

void IOMan::PostLogLine(std::string text, bool debugOnly) {
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), std::move(text), debugOnly);
    toControl_.WriteMessage(item);
}

void IOMan::PostCommand(UIDataQueue& queue, const std::shared_ptr<QueuedItemBudget>& budget,
                        DropTally& drops, std::string_view what, const ListenerCommand& command) {
    const std::size_t bytes = ItemBytes<UICommandData>(command.text);
    const auto make = [&] {
        return MakeBudgetedItem<UICommandData>(
            budget, bytes, static_cast<ClientCommandID>(command.type), command.argument1,
            command.argument2, command.sequence, command.text, command.fromPersistentConnection);
    };
    std::unique_ptr<UIData> item = make();
    // Without room the oldest of the budget's items goes: the newest is the one likelier to
    // matter, a genuine notice at the end of a flood.
    while (!item && TakeOldest(queue, *budget)) {
        CountDrop(drops, what);
        item = make();
    }
    if (!item) return CountDrop(drops, what);
    // A command equal to one already queued stays here and is dropped.
    queue.WriteMessage(item);
}

void IOMan::PostControlCommand(const ListenerCommand& command) {
    PostCommand(toControl_, controlItems_, droppedCommands_,
                "Commands from the network dropped, the main thread has not taken those before "
                "them",
                command);
}

void IOMan::CountDrop(DropTally& count, std::string_view what) {
    std::optional<std::uint64_t> told;
    {
        const std::lock_guard<std::mutex> hold(dropLock_);
        told = count.Count(environment_.clock());
    }
    if (told) PostLogLine(std::string(what) + ": " + std::to_string(*told), false);
}

void IOMan::PostFastQueryNotice(const ListenerCommand& command) {
    if (!toFastQuery_.ReaderConfigured())
        return CountDrop(droppedNotices_, "Query notices dropped, no query worker is configured");
    PostCommand(toFastQuery_, queryNotices_, droppedWaitingNotices_,
                "Query notices dropped, the query worker has not taken those before them", command);
}

void IOMan::PostFromProgram(std::unique_ptr<UIData> item) {
    if (toMain_.Size() < cProgramItemsBound) return PostToMain(std::move(item));
    CountDrop(droppedProgramItems_,
              "Messages of user-interface programs dropped, the agent has not taken them");
}

std::string IOMan::ProgramText(std::string text) {
    if (text.size() <= cProgramTextBytes) return text;
    std::size_t end = cProgramTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void IOMan::Process_UDP_Messages(Instant now) {
    listener_->GetPendingMessage(now);
}

void IOMan::ITListenerCommand(ListenerCommand& command) {
    if (powerSaveState_ == 2 && command.type != cWakeFromDeepSleep &&
        command.type != cPushNotification)
        return;
    const std::uint32_t length =
        std::min<std::uint32_t>(command.argument2, ListenerCommand::dataSize);
    switch (command.type) {
    case cWakeFromDeepSleep:
        toControl_.SetWakeFromDeepSleepCommand(true);
        PostControlCommand(command);
        return;
    case cFastQuery:
        PostFastQueryNotice(command);
        return;
    case cPushNotification:
        return;
    case cForwardOverPersistentConnection:
        // Root sends the bytes to the address the command names: only the relay may ask, over
        // its connection. A datagram may come from anyone.
        if (!command.fromPersistentConnection)
            return CountDrop(droppedForwards_, "Forward commands dropped, they did not come over "
                                               "the persistent connection");
        PersistentConnectionManager::The().ForwardMessage(command.text, length,
                                                          command.data.data());
        return;
    case cPersistentConnectionHeartbeat:
        // It sets how long the connection may stay silent, 0 for ever: only the relay may say,
        // over its connection.
        if (!command.fromPersistentConnection)
            return CountDrop(droppedHeartbeats_, "Heartbeats dropped, they did not come over the "
                                                 "persistent connection");
        PostControlCommand(command);
        return;
    case cPreparePersistentConnection:
        ITListenerLog(U8("Open Persistent Connection command received."), true);
        PersistentConnectionManager::The().PreparePersistentConnectionOnNotice();
        return;
    case cPeerCacheNotice:
        VornhiveDownloadCache::The().ReceivedCommand(command.text, command.argument1, length,
                                                     command.data.data());
        return;
    default:
        PostControlCommand(command);
        return;
    }
}

void SystemSessionSource::Initialize() {
    SessionInfo::Initialize();
}

void SystemSessionSource::Shutdown() {
    SessionInfo::Shutdown();
}

void SystemSessionSource::RefreshList() {
    SessionInfo::RefreshList();
}

void SystemSessionSource::GetLoginCounts(unsigned& local, unsigned& remote) {
    SessionInfo::GetLoginCounts(local, remote);
}

std::list<SessionInfo> SystemSessionSource::GetList() {
    return SessionInfo::GetList();
}

void SystemGroupLookups::GetLocalGroupList(int, std::vector<LocalGroupInfo>& list) {
    list.clear();
}

bool SystemGroupLookups::IsDomainGroupMember(int, std::uint32_t, std::string_view) {
    return false;
}

void SystemGroupLookups::PurgeDomainGroupCacheEntries(int, std::uint32_t) {}

void SystemGroupLookups::PurgeOldDomainGroupCacheEntries(Instant, Instant) {}

namespace {

std::atomic<IOManDownloadEstimates*> installedEstimates{nullptr};

} // namespace

void InstallIOManDownloadEstimates(IOManDownloadEstimates* estimates) {
    installedEstimates = estimates;
}

bool IOManDownloadEstimatesInstalled() {
    return installedEstimates.load() != nullptr;
}

IOManTransferEstimate IOManTransferProgressEstimate(std::uint64_t actionId) {
    IOManDownloadEstimates* const estimates = installedEstimates.load();
    return estimates != nullptr ? estimates->TransferProgressEstimate(actionId)
                                : IOManTransferEstimate();
}
