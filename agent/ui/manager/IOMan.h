// IOMan: the user-interface manager. One object with one thread of its own that follows the
// console sessions, keeps one IOChannel per session, starts the session's user-interface program
// and starts it again when it dies (30 seconds after a start that made no child, 5 minutes after
// a death, twice, then after 24 hours with a new channel), and reports every start, death and
// removal to the main thread. In the same loop, once every 100 ms (every second in a power-save
// mode), it turns the agent's items (offers, action requests, progress, messages, quiet mode,
// power save) into messages for the channels, takes the messages of the programs, polls the UDP
// notification listener and routes its commands, and enforces the deadlines of action requests
// that no live user interface shows. It keeps what a program that starts later must be shown.
//
// Only the manager thread touches the channels, the lists and the listener; the main thread
// reads the login counts (under the lock), the window flag and the finished flag. The manager is
// the log that other layers reach through GetIOManPtr, and the listener's host.
#pragma once

#include "agent/control/ClientBusyTracker.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/eval/history/UserSettings.h"
#include "agent/net/listener/ListenerServices.h"
#include "agent/ui/QueuedItemBudget.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/channel/IOChannel.h"
#include "agent/ui/channel/IOChannelOwner.h"
#include "agent/ui/manager/IOManActionHistoryLogger.h"
#include "agent/ui/manager/IOManServices.h"
#include "agent/ui/manager/UILogLineBudget.h"
#include "agent/ui/manager/UISessionFolders.h"
#include "agent/ui/messages/ClientToUIMessages.h"
#include "agent/ui/messages/InitializationInfo.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/AccessLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ITListener;

// What the manager is made with, besides the queues and the busy tracker.
struct IOManSettings {
    // The user-interface program, the folder whose files every new program is sent, the folder
    // the programs keep their working files under (may be empty), the two databases.
    FileLocation programLocation;
    FileLocation cacheFolder;
    FileLocation baseFolder;
    FileLocation actionHistoryLocation;
    FileLocation userSettingsLocation;
    // The program's one argument; empty: none.
    std::string uiArgument;
    // Handed to the channels' start, which does not use it.
    bool startFlag = false;
    bool openActionHistory = false;
    InitialUISettings initialSettings;
    // "_ZELClient_ActionManager_UIEnableMode" and "_ZELClient_ActionManager_UIMissingHoldMode".
    std::string enableModeText = "All";
    std::string missingHoldModeText = "failed";
    // Kept, not used.
    bool bypassTranscoding = false;
    // The base folder as made at the start and held open: the programs' folders are made in it,
    // never through its path again.
    SessionBaseFolder baseFolderHeld;
    // What stopped the base folder from being made at the start; empty when it was made. Until
    // it is made, every start of a program first tries again (its parent made sure of as the
    // agent's when `baseFolderParentOwned`, as at the start), and no program starts without it.
    std::string baseFolderFailure;
    bool baseFolderParentOwned = false;
};

// Has the allocator give back to the system the memory it holds unused.
void GiveBackFreedMemory();

// The manager's view of the world, for tests: its clock, its sessions and groups, and whether it
// runs its own thread (without one, a test drives Pass itself).
struct IOManEnvironment {
    std::function<Instant()> clock = &Instant::Now;
    IOManSessionSource* sessions = nullptr;
    IOManGroupLookups* groups = nullptr;
    bool startThread = true;
    // Sees every message of the programs before the manager handles it.
    std::function<void(const UIMessage&)> onIncoming;
    // Gives back what channels that ended left free: called once their threads have let go of
    // them and the messages they sent have been handled.
    std::function<void()> giveBackFreedMemory = &GiveBackFreedMemory;
};

// A message on show, resent to programs that start later until it expires.
struct MessageRequestElement {
    MessageRequestElement(const MessageRequest& request, std::string group, bool allowRemote,
                          Instant now);
    // Whether it has an expiry that is not later than `now`.
    bool Expired(Instant now) const;

    MessageRequest request;
    std::optional<Instant> expiry;
    std::string group;
    bool allowRemote;
};

class IOMan final : public ListenerIOMan, public IOChannelOwner {
public:
    // The hold modes of "_ZELClient_ActionManager_UIMissingHoldMode".
    enum HoldMode : std::uint32_t { holdNone = 0, holdFailed = 1, holdAll = 2 };

    static constexpr std::uint32_t cUITerminateWaitMsec = 6000;
    static constexpr std::uint32_t cUITerminateSleepMsec = 100;
    // What programs' messages may have waiting for the main thread, in items; and the most bytes
    // of a program's text that an item carries.
    static constexpr std::size_t cProgramItemsBound = 1000;
    static constexpr std::size_t cProgramTextBytes = 4096;
    // What the manager may have waiting for the main thread in the control queue at once: the
    // listener's commands and the manager's log lines, in items and in bytes (an item's own size
    // and its text's). Any sender on the network can make a command, so this is what it can make
    // the agent hold. A command that finds no room makes it by dropping the oldest of these
    // items; a line that finds none is dropped; either way the drops are counted.
    static constexpr std::size_t cControlItemsBound = 1000;
    static constexpr std::size_t cControlBytesBound = 256 * 1024;
    // The fast-query notices that may wait for the query worker at once, in items and in bytes.
    // The worker takes one a tick (about ten a second at most) and fetches its query from the
    // relay, so a real notice behind a full queue is taken within seconds. A notice that finds no
    // room makes it by dropping the oldest, and the drops are counted.
    static constexpr std::size_t cQueryNoticesBound = 100;
    static constexpr std::size_t cQueryNoticeBytesBound = 32 * 1024;
    // What is dropped (fast-query notices that no worker takes or that find the queue full, what
    // programs hand the main thread beyond cProgramItemsBound, commands and lines beyond the
    // control queue's bounds) is logged at most once per this many seconds.
    static constexpr std::int64_t cDroppedLogSeconds = 60;

    IOMan(UIDataQueue& fromMain, UIDataQueue& toMain, UIDataQueue& toControl,
          UIDataQueue& toFastQuery, const IOManSettings& settings, ClientBusyTracker& busy,
          IOManEnvironment environment = {});
    ~IOMan() override;
    IOMan(const IOMan&) = delete;
    IOMan& operator=(const IOMan&) = delete;

    // One pass of the loop at `now`; the manager thread's, or a test's without one.
    void Pass(Instant now);
    // The thread has left its loop and let its channels go.
    bool ThreadFinished() const { return threadFinished_; }

    // Main thread.
    bool ExistsMDVisible() const { return windowVisible_; }
    std::uint32_t GetLocalLoginCount() const;
    std::uint32_t GetRemoteLoginCount() const;

    // IOChannelOwner.
    std::uint32_t GetPowerSaveState() const override { return powerSaveState_; }
    void ReportUnsentMessage(std::uint32_t id, std::size_t bytes) override;

    // The listener's bridge (ListenerIOMan): routes one command; the log from any thread.
    void ITListenerCommand(ListenerCommand& command) override;
    void ITListenerLog(const UStringRef<UTF8>& text, bool debugOnly) override;

    // Counts and tests over the channels (manager thread).
    void SetLoginCounts(std::uint32_t local, std::uint32_t remote);
    std::uint32_t GetLoginCountOfInterest(bool remote) const;
    std::uint32_t GetKilledOrDisabledChannelCount(bool remote) const;
    bool IsApplicableChannel(const IOChannel* channel, bool includeRemote,
                             const std::string& groups) const;
    bool IsGroupMember(const IOChannel& channel, const std::string& groups) const;

    // Sending (manager thread).
    bool SendToIOChannels(const CopiedUString<UTF8>& xml, const std::string& group,
                          bool allowRemote, bool& anyDisabled, const IOChannel* except = nullptr);
    bool SendToSingleIOChannel(const CopiedUString<UTF8>& xml, IOChannel* channel);
    bool SendToIOChannel(std::uint32_t ordinal, const CopiedUString<UTF8>& xml);
    // To every channel: empty group, remote sessions allowed, none excepted.
    template <class M>
    void SendToAll(const M& message) {
        bool anyDisabled = false;
        SendToIOChannels(ConvertToXML(message), std::string(), true, anyDisabled);
    }

    // What the manager holds, for tests.
    const std::list<IOChannelRef>& Channels() const { return channels_; }
    IOChannel* FindIOChannel(std::uint32_t sessionId) const;
    const std::list<std::unique_ptr<UIOfferData>>& Offers() const { return offers_; }
    const std::list<std::unique_ptr<UIActionData>>& Actions() const { return actions_; }
    const std::list<std::unique_ptr<UIActionProgressData>>& Progress() const { return progress_; }
    const std::map<std::uint64_t, MessageRequestElement>& Messages() const { return messages_; }
    const InitialUISettings& UISettings() const { return settings_.initialSettings; }
    std::uint32_t GetUIEnableMode() const { return enableMode_; }
    std::uint32_t GetHoldMode() const { return holdMode_; }
    Instant EarliestDeadline() const { return earliestDeadline_; }
    // The pause of one pass: 1000 ms in a power-save mode, else 100 ms.
    std::uint32_t SleepMilliseconds() const { return powerSaveState_ != 0 ? 1000 : 100; }
    ITListener& Listener() { return *listener_; }

    // The page file of an offer: "d_offer{num}.html" in the cache folder.
    FileLocation CreateOfferHtmlLoc(std::uint64_t id) const;
    // Whether a file of the cache goes to a new program.
    static bool ShouldSendToClient(const FileName& file);
    static UStringRef<UTF8> GetRestartCmdString(std::uint32_t commandType);
    // The shown part of an action state text: after the first ":" and one blank; "" without one.
    static std::string DisplayedActionState(const std::string& text);
    // The status a progress message carries: the shown part of the state text (none for an
    // empty text) and the download counts when one is known.
    static UIActionStatus StatusOf(const UIActionProgressData& progress);

private:
    void Run();
    void Ending();
    void SleepLogic();

    // Sessions and channels (IOManSessions.cpp).
    void RefreshIOChannels(Instant now);
    void InitializeNewIOChannels();
    // A new channel gets its support files and everything on show; a killed or disabled one
    // only fixes the deadlines of the requests meant for it (IOManInitialize.cpp).
    void InitializeIOChannel(IOChannel& channel);
    void SendEverythingOnShow(IOChannel& channel);
    void FixDeadline(UIActionData& action);
    void ResendCurrentMessages(IOChannel& channel);
    // The messages of the programs (IOManInput.cpp); never throws.
    void Process_Input_Message(const UIMessage& message, Instant now);
    // False: the rest of the document is not handled.
    bool HandleActionTaken(const XMLElement& element, IOChannel* channel);
    void HandleHistoryRange(const XMLElement& element, IOChannel& channel, Instant now);
    // A program's log line, as one line for the agent's log, within the lines of its minute.
    void HandleLogLine(const XMLElement& element, Instant now);
    void SendActionProgressState(std::uint64_t id, IOChannel& channel);
    void SetChildUIActive(bool child);
    void AlertClient();
    void TryToStartChannel(IOChannel& channel, const SessionInfo& session);
    void PrepareSessionFolderFor(const IOChannel& channel, const SessionInfo& session);
    // Whether the programs' base folder is there to start one in, making it when the start could
    // not; a new reason why not is logged.
    bool SessionBaseFolderReady();
    void LogSessionBaseFolderFailure();
    void LogKillEvent(IOChannel& channel);
    // A channel that died or was removed: what its program made the agent take (its documents,
    // the answers that waited for it) is given back once its threads let go and what it sent has
    // been handled.
    void NoteEnded();
    // Whether some channel ended since memory was last given back, and every channel that
    // ended (killed and kept, or removed) has let go of its threads.
    bool EndedChannelsSettled() const;
    void LogSessionRemoval(IOChannel& channel);
    void ReexamineActions();
    void PostToMain(std::unique_ptr<UIData> item);

    // Items (IOManItems.cpp).
    void Process_UIMain_To_IOMan();
    void ProcessItem(std::unique_ptr<UIData>& item);
    void ProcessOffer(std::unique_ptr<UIData>& item);
    void LocalUIDataeAction(std::unique_ptr<UIActionData> action);
    void ProcessMessage(const UIMessageData& item);
    void ProcessProgress(std::unique_ptr<UIData>& item);
    void ProcessStartProgress(const UIActionStartActionProgressData& item);
    void ProcessListenConfig(const UIData& item);
    void ProcessPage(const UIPageAvailableData& item);
    void RemoveOffer(std::uint64_t id, bool destroy);
    void RemoveAction(std::uint64_t id);
    void RemoveProgress(std::uint64_t id);
    void UpdateActionStateInOfferList(std::uint64_t id, const std::string& state);
    void GetOfferInfo(std::uint64_t id, const std::string& user, bool& newForUser, bool& hidden);
    static OfferNotification MakeOfferNotification(const UIOfferData& offer, bool newForUser,
                                                   bool hidden);
    static ActionRequest MakeActionRequest(const UIActionData& action, const TimeObject& deadline);
    void WriteOfferPage(std::uint64_t id, const std::string& page);
    bool IsDeadlineCandidate(const UIActionData& action) const;
    void FindEarliestDeadline();
    void EnforceDeadlines(Instant now);
    // Sets the outcome flag that goes with the action's post-action command and hands it back.
    void ReturnAction(std::unique_ptr<UIActionData> action);

    // The incoming messages of the programs and the listener.
    void Process_IThread_To_IOMan(Instant now);
    void Process_UDP_Messages(Instant now);
    // A command to the main thread within the control queue's bounds (PostCommand).
    void PostControlCommand(const ListenerCommand& command);
    // `command` to `queue` within `budget`: when there is no room, the oldest items of the
    // budget are dropped until there is, each counted in `drops` with `what`. A command equal to
    // one already queued is dropped.
    void PostCommand(UIDataQueue& queue, const std::shared_ptr<QueuedItemBudget>& budget,
                     DropTally& drops, std::string_view what, const ListenerCommand& command);
    // A fast-query notice to the worker within the notices' bounds, or dropped (and counted in
    // the log at most once per cDroppedLogSeconds) while no worker is configured to take it.
    void PostFastQueryNotice(const ListenerCommand& command);
    // A log line to the main thread, outside the control queue's bounds: for the lines that tell
    // of drops, at most one per cDroppedLogSeconds each.
    void PostLogLine(std::string text, bool debugOnly);
    // An item a program's message hands the main thread, unless cProgramItemsBound items wait
    // already (then it is dropped and counted).
    void PostFromProgram(std::unique_ptr<UIData> item);
    // `text` cut to cProgramTextBytes, at a character's start.
    static std::string ProgramText(std::string text);

    UIDataQueue& fromMain_;
    UIDataQueue& toMain_;
    UIDataQueue& toControl_;
    UIDataQueue& toFastQuery_;
    IOManSettings settings_;
    ClientBusyTracker& busy_;
    IOManEnvironment environment_;
    SystemSessionSource systemSessions_;
    SystemGroupLookups systemGroups_;

    mutable AccessLock lock_;
    std::uint32_t localLoginCount_ = 0;
    std::uint32_t remoteLoginCount_ = 0;
    bool uiVersionMatches_ = true;
    std::atomic<bool> windowVisible_{false};
    std::atomic<std::uint32_t> powerSaveState_{0};
    std::uint32_t enableMode_ = UIEnableModeAll;
    std::uint32_t holdMode_ = holdFailed;

    UIMessageQueue incoming_;
    std::list<IOChannelRef> channels_;
    // Whether a channel ended since memory was last given back (NoteEnded), and the channels
    // removed since, held until their threads let go.
    bool channelEnded_ = false;
    std::vector<IOChannelRef> removed_;
    std::list<std::unique_ptr<UIActionData>> actions_;
    std::list<std::unique_ptr<UIOfferData>> offers_;
    std::list<std::unique_ptr<UIActionProgressData>> progress_;
    std::list<std::unique_ptr<UIActionScriptData>> actionScripts_;
    std::unique_ptr<UIStartQuietModeData> quietMode_;
    std::map<std::uint64_t, MessageRequestElement> messages_;
    Instant earliestDeadline_;
    std::unique_ptr<IOManActionHistoryLogger> historyLogger_;
    std::unique_ptr<ActionHistoryIO> actionHistory_;
    std::unique_ptr<UserSettings> userSettings_;
    std::unique_ptr<ITListener> listener_;
    UILogLineBudget uiLogLines_;
    // The manager's items in the control queue and the notices in the fast-query queue.
    const std::shared_ptr<QueuedItemBudget> controlItems_ =
        std::make_shared<QueuedItemBudget>(cControlItemsBound, cControlBytesBound);
    const std::shared_ptr<QueuedItemBudget> queryNotices_ =
        std::make_shared<QueuedItemBudget>(cQueryNoticesBound, cQueryNoticeBytesBound);

    // Counts a drop; writes "`what`: {count}" when a line is due (at most once per
    // cDroppedLogSeconds for each tally). Any thread.
    void CountDrop(DropTally& count, std::string_view what);
    std::mutex dropLock_;
    DropTally droppedNotices_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedWaitingNotices_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedProgramItems_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedCommands_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedLines_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedForwards_{TimeInterval::Second() * cDroppedLogSeconds};
    DropTally droppedHeartbeats_{TimeInterval::Second() * cDroppedLogSeconds};
    Instant lastPurgeDomainGroupTime_ = Instant::Jan_1_1970_GMT();
    Instant lastKilledChannelCheckTime_ = Instant::Jan_1_1970_GMT();
    Instant lastRefreshTime_ = Instant::Jan_1_1970_GMT();

    std::atomic<bool> threadFinished_{false};
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stop_ = false;
    std::thread thread_;
};
