// IOChannel: the agent's end of one user-interface channel. Start runs the user-interface
// program for a console session, connects its standard input and output to two pipes, and
// starts a reader and a writer thread: the reader turns the frames from the program into
// messages on the manager's incoming queue (taking out the program's reports of its own state),
// the writer sends the messages of the channel's outgoing queue as frames (a message too long for
// a frame, which the program would refuse, is dropped alone and reported to the owner). The
// manager owns the channel through IOChannelRef handles, puts messages into OutgoingQueue, takes
// the incoming ones from its shared queue, and kills, restarts or drops the channel as it sees
// fit.
//
// Kill closes the channel's descriptors; the program then reads end of data and ends by itself
// (it is never signalled or waited for here: finished children are reaped by the agent's SIGCHLD
// handler). Each thread works on a duplicate descriptor of its own, closed when the thread ends,
// so that no thread is ever left holding a descriptor number that the process has handed out
// again; a thread ends when the channel is killed or started anew, at its next step, and a thread
// that waits on its pipe looks at least every tenth of a second whether it still serves.
//
// The program runs as the session's user, who can make it send or withhold whatever they like,
// so both queues are bounded: what the program has sent and the manager has not yet taken
// (cIncomingBound) and what waits to be written to it (cOutgoingBound). A program that overruns
// either is disconnected as one whose pipe broke: the channel is killed with the status of a
// failed read or write and the error ENOBUFS, and the manager logs it and plans its restart as
// for any other death.
#pragma once

#include "agent/ui/channel/IOChannelOwner.h"
#include "agent/ui/channel/IOChannelStatus.h"
#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIFrames.h"
#include "agent/ui/messages/UIMessage.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

class PortableThread;

// The enable mode that the manager derives from its setting; None disables the user interface.
enum UIEnableMode : std::uint32_t {
    UIEnableModeAll = 0,
    UIEnableModeLocal = 1,
    UIEnableModeNone = 2
};

// What the user-interface program reported about itself: 0 or 1 from the constructor's flag
// until a report, then 2 when it failed and 3 when it did not.
using UIChildAppState = std::uint32_t;

class IOChannel {
public:
    using Clock = std::function<Instant()>;

    // A launch failure before a child existed is reported at most once per this many seconds.
    static constexpr std::int64_t cLogFailedBeforeUILaunchIntervalSeconds = 3600;
    // The bytes of documents that may wait in either direction of one channel: room for the
    // longest frame and three more.
    static constexpr std::size_t cQueuedBytesBound = std::size_t{4} * cMaxUIFrameLength;
    // What the program may have sent that the manager has not yet taken: far more than it sends
    // in the tenth of a second between two passes of the manager.
    static constexpr UIMessageBound cIncomingBound{1000, cQueuedBytesBound};
    // What may wait to be written to the program: room for everything a new program is sent and
    // for long history answers.
    static constexpr UIMessageBound cOutgoingBound{10000, cQueuedBytesBound};

    // `incoming` (shared by the manager's channels) and `owner` must outlive the channel; `clock`
    // gives "now" for the kill time and the launch-failure log.
    IOChannel(std::uint32_t id, UIMessageQueue& incoming, IOChannelOwner& owner,
              const UStringRef<UTF8>& userName, bool initialState, Clock clock = &Instant::Now);
    ~IOChannel();
    IOChannel(const IOChannel&) = delete;
    IOChannel& operator=(const IOChannel&) = delete;

    // Starts the program at `program` for the session's user-interface user, with `argument` as
    // its one argument unless it is empty. Names, path and argument go to the system in the local
    // character set, or as their UTF-8 bytes where it cannot hold them. Every failure is
    // returned, not thrown (only a program path holding a NUL throws BadFileNameError); the
    // channel is not killed here.
    IOChannelStatus Start(const SessionInfo& session, const FileLocation& program,
                          const UStringRef<UTF8>& argument, UIEnableMode mode);
    // Ends a live channel: closes its descriptors, lets its threads go, drops what waits in the
    // outgoing queue, keeps `status` as the reason and now as the time. Nothing on a killed
    // channel, so the first reason stays.
    void Kill(const IOChannelStatus& status);
    // Makes a killed channel live again, before it is started anew.
    void Unkill();
    // Clears the initialisation state, the killed, disabled, remote-session, started and
    // window-visible flags and the program's process ID, and drops what waits to be written.
    void Reset();

    bool Killed() const;
    IOChannelStatus GetKillReason() const;
    Instant GetStateChangeTime() const;
    bool GetKillEventLogged() const;
    void SetKillEventLogged();
    // Whether the outcome of the start attempt just made is to be logged: a failure before a
    // child existed once per cLogFailedBeforeUILaunchIntervalSeconds (and again when the clock
    // went back), anything else always.
    bool ShouldLogUIUserLogin();

    // 0 new or killed, 1 after "ReadyForData", 2 once the start-up messages went out.
    std::uint32_t GetInitializationState() const;
    void SetReadyForData();
    void SetInitialized();
    UIChildAppState GetChildAppState() const;
    // Whether the state changed since the last call; clears the mark.
    bool ChildAppStateChanged();

    bool IsDisabled() const;
    void SetDisabled();
    bool IsRemoteSession() const;
    bool IsStarted() const;
    bool IsWindowVisible() const;
    void SetWindowVisible(bool visible);
    std::int64_t GetUIProcessID() const;
    void SetUIProcessID(std::int64_t pid);
    std::uint32_t GetTries() const;
    void SetTries(std::uint32_t tries);

    std::uint32_t Id() const { return id_; }
    std::uint32_t ProcessOrdinal() const { return processOrdinal_; }
    UStringRef<UTF8> UserName() const { return userName_.Ref(); }
    UIMessageQueue& OutgoingQueue() { return outgoing_; }
    // Queues `message` to be written to the program, within cOutgoingBound; a channel whose
    // program has let that much wait is killed instead (false). A killed channel takes nothing
    // (false).
    bool Send(const UIMessage& message);
    // Queues the empty message with which the writer ends the channel (outside the bound, so
    // that a full queue is closed too); nothing on a killed channel.
    void SendClose();
    // The process ID of the child of the last start that made one, -1 before.
    pid_t ChildProcessID() const;

    unsigned AddReference();
    // Never below 0; returns the new count.
    unsigned RemoveReference();
    unsigned GetRefCount() const;

    // The bodies of the two threads of the start `generation`, each on its own descriptor.
    void ServiceReadLoop(unsigned generation, int descriptor);
    void ServiceWriteLoop(unsigned generation, int descriptor);

private:
    IOChannelStatus Status(IOChannelStatusCode code, int error = 0) const;
    // Empties the outgoing queue.
    void DropOutgoing();
    // The side of the outgoing bound of the writer of `generation`: takes the whole queue into
    // `messages`, counting it as taken but unwritten; then one message written, or (none) the
    // batch over. Nothing once the channel is killed or started anew.
    void TakeBatch(unsigned generation, UIMessageList& messages);
    void Written(unsigned generation, const std::optional<UIMessage>& message);
    // A thread could not be started: the channel is not started after all.
    IOChannelStatus NotStarted(IOChannelStatusCode code);
    // Whether the threads of `generation` still serve the channel.
    bool Serving(unsigned generation) const;
    // Kill, for the threads of `generation` only.
    void KillFrom(unsigned generation, const IOChannelStatus& status);
    // Starts one thread of the current generation on `own`, a descriptor the thread closes when
    // it ends; false when the thread cannot be made or started (the pointer stays null, `own` is
    // closed).
    bool StartThread(PortableThread*& thread, void (*function)(void*), int own);
    void ReadMessageFromPipe(unsigned generation, int descriptor, UIMessage& message);
    void WriteMessageToPipe(unsigned generation, int descriptor, const UIMessage& message);
    // Waits until `descriptor` is ready for `events` (poll(2)); false, with errno ECANCELED, once
    // the threads of `generation` no longer serve (at the agent's stop the manager's kill ends
    // the wait, so that its reason is the one kept).
    bool WaitForPipe(unsigned generation, int descriptor, short events) const;
    // True when the message was a report of the program's state and has been taken.
    bool UpdateChildAppState(const UIMessage& message);
    // One poll pause of the writer: a second in a power-save mode, else a tenth.
    void SleepLogic() const;

    mutable AccessLock stateLock_;
    std::uint32_t initializationState_ = 0;
    bool killed_ = false;
    bool disabled_ = false;
    bool remoteSession_ = false;
    bool started_ = false;
    bool killEventLogged_ = false;
    bool failedBeforeLaunch_ = false;
    UIChildAppState childAppState_;
    bool childAppStateChanged_ = false;
    std::int64_t uiProcessID_ = 0;
    const std::uint32_t id_;
    const std::uint32_t processOrdinal_;
    std::uint32_t tries_ = 0;
    Instant stateChangeTime_;
    Instant lastLaunchFailureLogTime_;
    PortableThread* writerThread_ = nullptr;
    PortableThread* readerThread_ = nullptr;
    // The agent's ends of the pipe from the child and to the child; 0 for none.
    int readDescriptor_ = 0;
    int writeDescriptor_ = 0;
    // Counts the starts: a thread serves the channel while its start is the last one.
    unsigned generation_ = 0;
    pid_t childProcessID_ = -1;
    UIMessageQueue& incoming_;
    UIMessageQueue outgoing_;
    // What the writer took from the outgoing queue and has not written yet.
    UIMessageBound writing_{0, 0};
    IOChannelOwner& owner_;
    const CopiedUString<UTF8> userName_;
    IOChannelStatus killReason_;
    bool windowVisible_ = false;
    const Clock clock_;
    mutable AccessLock referenceLock_;
    unsigned references_ = 0;
};

// A counted handle: the last handle destroys the channel.
class IOChannelRef {
public:
    IOChannelRef() = default;
    explicit IOChannelRef(IOChannel* channel);
    IOChannelRef(const IOChannelRef& other);
    IOChannelRef& operator=(const IOChannelRef& other);
    ~IOChannelRef();

    IOChannel* operator->() const { return channel_; }
    IOChannel& operator*() const { return *channel_; }
    IOChannel* Get() const { return channel_; }

private:
    void Release();

    IOChannel* channel_ = nullptr;
};

// The message's document, for the channel's session, at the end of its outgoing queue.
template <class M>
void WriteXMLToChannel(IOChannel* channel, const M& message) {
    channel->Send(UIMessage(channel->Id(), ConvertToXML(message)));
}
