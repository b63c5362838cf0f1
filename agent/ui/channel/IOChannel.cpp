// IOChannel: the start in its steps, the two thread loops with their frames, the kill, the child
// state reports and the launch-failure log.
#include "agent/ui/channel/IOChannel.h"

#include "agent/control/ThreadKiller.h"
#include "agent/settings/xsession/XSessionEnvironment.h"
#include "agent/ui/channel/UIProcessLaunch.h"
#include "agent/ui/messages/UIFrames.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/platformhelpers/UnixGroupSource.h"
#include "foundation/io/system/UserByName.h"
#include "foundation/text/transcoding/LocalString.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "foundation/threads/PortableThread.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace {

// The process-wide ordinal of the agent's processes; always 0 here.
constexpr std::uint32_t processOrdinal = 0;
constexpr std::size_t cPasswordBufferSize = 1024;
constexpr std::size_t cConsoleNameSize = 256;
constexpr long cNoConsoleProcess = -2;

// What a thread of the channel is given: a handle, its start and its own descriptor.
struct ChannelThreadStart {
    IOChannelRef channel;
    unsigned generation;
    int descriptor;
};

void UIReadThreadFunction(void* argument) {
    const std::unique_ptr<ChannelThreadStart> start(static_cast<ChannelThreadStart*>(argument));
    start->channel->ServiceReadLoop(start->generation, start->descriptor);
    ::close(start->descriptor);
}

void UIWriteThreadFunction(void* argument) {
    const std::unique_ptr<ChannelThreadStart> start(static_cast<ChannelThreadStart*>(argument));
    start->channel->ServiceWriteLoop(start->generation, start->descriptor);
    ::close(start->descriptor);
}

IOChannelStatusCode CodeOf(UIFrameOutcome::Fault fault) {
    switch (fault) {
    case UIFrameOutcome::endInLength:
        return IOChannelStatusCode::endInLength;
    case UIFrameOutcome::lengthTooLarge:
        return IOChannelStatusCode::lengthTooLarge;
    case UIFrameOutcome::endInDocument:
        return IOChannelStatusCode::endInDocument;
    case UIFrameOutcome::lengthNotWritten:
        return IOChannelStatusCode::lengthNotWritten;
    default:
        return IOChannelStatusCode::documentNotWritten;
    }
}

// Text for the system in the local character set; when that set cannot hold it (a service runs
// without a locale), its UTF-8 bytes as they are.
std::string LocalBytes(const UStringRef<UTF8>& text) {
    try {
        return Convert<std::string, UStringRef<UTF8>>(text);
    } catch (const UnixPlatform::WideToMultiByteConvertError&) {
        return EncodingCast<std::string>(text);
    }
}

// The program's path for exec, in the same way. A NUL would make exec run the program named by
// the bytes before it.
std::string ProgramPath(const FileLocation& program) {
    std::string path;
    try {
        path = program.LibPath().begin();
    } catch (const UnixPlatform::WideToMultiByteConvertError&) {
        path = EncodingCast<std::string>(program.BinaryPathRef());
    }
    if (path.find('\0') != std::string::npos) throw BadFileNameError();
    return path;
}

// Closes a descriptor that is not 0 and sets it to 0.
void ClosePipe(int& descriptor) {
    if (descriptor != 0) ::close(descriptor);
    descriptor = 0;
}

} // namespace

IOChannel::IOChannel(std::uint32_t id, UIMessageQueue& incoming, IOChannelOwner& owner,
                     const UStringRef<UTF8>& userName, bool initialState, Clock clock)
    : childAppState_(initialState ? 1 : 0), id_(id), processOrdinal_(processOrdinal),
      incoming_(incoming), owner_(owner), userName_(userName), clock_(std::move(clock)) {}

IOChannel::~IOChannel() {
    // Threads that ended without a kill (at the agent's stop) still wait to be let go.
    if (writerThread_ != nullptr) writerThread_->Abandon();
    if (readerThread_ != nullptr) readerThread_->Abandon();
    ClosePipe(writeDescriptor_);
    ClosePipe(readDescriptor_);
}

IOChannelStatus IOChannel::Status(IOChannelStatusCode code, int error) const {
    const AccessLocker locker(stateLock_);
    return IOChannelStatus{code, static_cast<std::uint32_t>(error), tries_, failedBeforeLaunch_};
}

IOChannelStatus IOChannel::Start(const SessionInfo& session, const FileLocation& program,
                                 const UStringRef<UTF8>& argument, UIEnableMode mode) {
    {
        const AccessLocker locker(stateLock_);
        failedBeforeLaunch_ = true;
    }
    if (mode == UIEnableModeNone) return Status(IOChannelStatusCode::disabled);

    UIProcessPlan plan;
    plan.path = ProgramPath(program);
    const std::string& userName = session.GetUIUserName();
    if (userName.empty()) return Status(IOChannelStatusCode::noUserName);

    // The user's record: that it exists, its home for the X defaults, its ids for the program.
    passwd record{};
    char buffer[cPasswordBufferSize];
    if (FindUserByName(userName, record, buffer, sizeof buffer) == nullptr)
        return Status(IOChannelStatusCode::unknownUser);

    char consoleUser[cConsoleNameSize];
    long consoleProcess = cNoConsoleProcess;
    if (!GetLocalUserOnConsoleFromMainThread(consoleUser, sizeof consoleUser, consoleProcess))
        consoleProcess = cNoConsoleProcess;
    std::string xauthority;
    std::string localHostName;
    std::string display;
    GetXAuthEnvVars(consoleProcess, &record, xauthority, localHostName, display);

    // The program runs for the console user, never with the agent's rights.
    if (::geteuid() == 0) {
        plan.switchIdentity = true;
        plan.user = record.pw_uid;
        plan.group = record.pw_gid;
        plan.groups = UnixPlatform::UserGroupList(record.pw_name, record.pw_gid);
    }
    plan.arguments.emplace_back("XZELClientUI");
    if (!argument.IsEmpty()) plan.arguments.push_back(LocalBytes(argument));
    plan.environment = UIProcessEnvironment(environ, display, xauthority, localHostName);

    const UIProcessLaunch launch = LaunchUIProcess(plan);
    {
        const AccessLocker locker(stateLock_);
        if (launch.childExists) {
            failedBeforeLaunch_ = false;
            childProcessID_ = launch.pid;
        }
    }
    if (launch.code != IOChannelStatusCode::started) return Status(launch.code, launch.error);

    // Each thread gets its own copy of its end, taken before either runs: a thread that ends the
    // channel at once closes the channel's descriptors, whose numbers may then be reused.
    int error = 0;
    const int readerOwn = ::fcntl(launch.readDescriptor, F_DUPFD_CLOEXEC, 0);
    if (readerOwn < 0) error = errno;
    const int writerOwn = readerOwn < 0 ? -1 : ::fcntl(launch.writeDescriptor, F_DUPFD_CLOEXEC, 0);
    if (readerOwn >= 0 && writerOwn < 0) error = errno;
    {
        const AccessLocker locker(stateLock_);
        readDescriptor_ = launch.readDescriptor;
        writeDescriptor_ = launch.writeDescriptor;
        ++generation_;
    }
    if (readerOwn < 0) return Status(IOChannelStatusCode::readerThreadFailed, error);
    if (writerOwn < 0) {
        ::close(readerOwn);
        return Status(IOChannelStatusCode::writerThreadFailed, error);
    }
    {
        // Started before the threads run: a program that ends at once is a started channel that
        // died, whose death the manager reports, even when its reader ends the channel before
        // this call returns.
        const AccessLocker locker(stateLock_);
        remoteSession_ = false;
        started_ = true;
    }
    if (!StartThread(readerThread_, &UIReadThreadFunction, readerOwn)) {
        ::close(writerOwn);
        return NotStarted(IOChannelStatusCode::readerThreadFailed);
    }
    if (!StartThread(writerThread_, &UIWriteThreadFunction, writerOwn))
        return NotStarted(IOChannelStatusCode::writerThreadFailed);
    return Status(IOChannelStatusCode::started);
}

IOChannelStatus IOChannel::NotStarted(IOChannelStatusCode code) {
    {
        const AccessLocker locker(stateLock_);
        started_ = false;
    }
    return Status(code);
}

bool IOChannel::StartThread(PortableThread*& thread, void (*function)(void*), int own) {
    unsigned generation = 0;
    {
        const AccessLocker locker(stateLock_);
        generation = generation_;
    }
    auto* start = new ChannelThreadStart{IOChannelRef(this), generation, own};
    PortableThread* created = PortableThread::CreatePortableThreadSuspended(function, start);
    if (created == nullptr) {
        ::close(own);
        delete start;
        return false;
    }
    {
        // The pointer is set before the thread runs, so that a kill from the thread finds it.
        const AccessLocker locker(stateLock_);
        thread = created;
    }
    if (created->Start()) return true;
    {
        const AccessLocker locker(stateLock_);
        thread = nullptr;
    }
    delete created;
    ::close(own);
    delete start;
    return false;
}

void IOChannel::Kill(const IOChannelStatus& status) {
    unsigned generation = 0;
    {
        const AccessLocker locker(stateLock_);
        generation = generation_;
    }
    KillFrom(generation, status);
}

void IOChannel::KillFrom(unsigned generation, const IOChannelStatus& status) {
    const AccessLocker locker(stateLock_);
    if (killed_ || generation != generation_) return;
    ClosePipe(writeDescriptor_);
    ClosePipe(readDescriptor_);
    for (PortableThread** thread : {&writerThread_, &readerThread_}) {
        if (*thread != nullptr) (*thread)->Abandon();
        *thread = nullptr;
    }
    killed_ = true;
    // What waits for the dead program is never written: a restarted one is sent the manager's
    // current state afresh, with the whole room of the queue.
    DropOutgoing();
    writing_ = UIMessageBound{0, 0};
    killEventLogged_ = !started_;
    killReason_ = status;
    started_ = false;
    stateChangeTime_ = clock_();
    initializationState_ = 0;
}

void IOChannel::Unkill() {
    const AccessLocker locker(stateLock_);
    killed_ = false;
}

void IOChannel::Reset() {
    const AccessLocker locker(stateLock_);
    // A new program begins with what is sent to it, nothing older.
    DropOutgoing();
    initializationState_ = 0;
    killed_ = false;
    disabled_ = false;
    remoteSession_ = false;
    started_ = false;
    windowVisible_ = false;
    uiProcessID_ = 0;
}

bool IOChannel::Killed() const {
    const AccessLocker locker(stateLock_);
    return killed_;
}

IOChannelStatus IOChannel::GetKillReason() const {
    const AccessLocker locker(stateLock_);
    return killReason_;
}

Instant IOChannel::GetStateChangeTime() const {
    const AccessLocker locker(stateLock_);
    return stateChangeTime_;
}

bool IOChannel::GetKillEventLogged() const {
    const AccessLocker locker(stateLock_);
    return killEventLogged_;
}

void IOChannel::SetKillEventLogged() {
    const AccessLocker locker(stateLock_);
    killEventLogged_ = true;
}

bool IOChannel::ShouldLogUIUserLogin() {
    const AccessLocker locker(stateLock_);
    if (!killed_ || !failedBeforeLaunch_) return true;
    const Instant now = clock_();
    const TimeInterval interval = TimeInterval::Second() * cLogFailedBeforeUILaunchIntervalSeconds;
    // A last time in the future means that the clock went back: the interval counts as passed.
    if (now < lastLaunchFailureLogTime_ || now - lastLaunchFailureLogTime_ > interval) {
        lastLaunchFailureLogTime_ = now;
        return true;
    }
    return false;
}

std::uint32_t IOChannel::GetInitializationState() const {
    const AccessLocker locker(stateLock_);
    return initializationState_;
}

void IOChannel::SetReadyForData() {
    const AccessLocker locker(stateLock_);
    initializationState_ = 1;
}

void IOChannel::SetInitialized() {
    const AccessLocker locker(stateLock_);
    initializationState_ = 2;
}

UIChildAppState IOChannel::GetChildAppState() const {
    const AccessLocker locker(stateLock_);
    return childAppState_;
}

bool IOChannel::ChildAppStateChanged() {
    const AccessLocker locker(stateLock_);
    const bool changed = childAppStateChanged_;
    childAppStateChanged_ = false;
    return changed;
}

bool IOChannel::IsDisabled() const {
    const AccessLocker locker(stateLock_);
    return disabled_;
}

void IOChannel::SetDisabled() {
    const AccessLocker locker(stateLock_);
    disabled_ = true;
}

bool IOChannel::IsRemoteSession() const {
    const AccessLocker locker(stateLock_);
    return remoteSession_;
}

bool IOChannel::IsStarted() const {
    const AccessLocker locker(stateLock_);
    return started_;
}

bool IOChannel::IsWindowVisible() const {
    const AccessLocker locker(stateLock_);
    return windowVisible_;
}

void IOChannel::SetWindowVisible(bool visible) {
    const AccessLocker locker(stateLock_);
    windowVisible_ = visible;
}

std::int64_t IOChannel::GetUIProcessID() const {
    const AccessLocker locker(stateLock_);
    return uiProcessID_;
}

void IOChannel::SetUIProcessID(std::int64_t pid) {
    const AccessLocker locker(stateLock_);
    uiProcessID_ = pid;
}

std::uint32_t IOChannel::GetTries() const {
    const AccessLocker locker(stateLock_);
    return tries_;
}

void IOChannel::SetTries(std::uint32_t tries) {
    const AccessLocker locker(stateLock_);
    tries_ = tries;
}

pid_t IOChannel::ChildProcessID() const {
    const AccessLocker locker(stateLock_);
    return childProcessID_;
}

unsigned IOChannel::AddReference() {
    const AccessLocker locker(referenceLock_);
    return ++references_;
}

unsigned IOChannel::RemoveReference() {
    const AccessLocker locker(referenceLock_);
    if (references_ > 0) --references_;
    return references_;
}

unsigned IOChannel::GetRefCount() const {
    const AccessLocker locker(referenceLock_);
    return references_;
}

bool IOChannel::Serving(unsigned generation) const {
    const AccessLocker locker(stateLock_);
    return !killed_ && generation == generation_;
}

void IOChannel::ServiceReadLoop(unsigned generation, int descriptor) {
    try {
        while (Serving(generation) && !ThreadKiller::IsKilled()) {
            UIMessage message;
            ReadMessageFromPipe(generation, descriptor, message);
            // A frame that arrives after the channel died belongs to no one.
            if (!Serving(generation)) break;
            if (UpdateChildAppState(message)) continue;
            if (!incoming_.WriteMessageWithin(message, cIncomingBound)) {
                KillFrom(generation, Status(IOChannelStatusCode::endInDocument, ENOBUFS));
                break;
            }
        }
    } catch (const IOChannelError& error) {
        KillFrom(generation, error.status);
    } catch (...) {
        KillFrom(generation, Status(IOChannelStatusCode::readLoopException));
    }
}

void IOChannel::ServiceWriteLoop(unsigned generation, int descriptor) {
    // A program that stops reading fills the pipe: the writer then waits in WaitForPipe, where it
    // sees a kill, rather than in write(2), where nothing would end the wait.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    try {
        while (Serving(generation) && !ThreadKiller::IsKilled()) {
            UIMessageList messages;
            TakeBatch(generation, messages);
            for (const UIMessage& message : messages) {
                if (message.text.IsEmpty()) {
                    KillFrom(generation, Status(IOChannelStatusCode::closePipeMessage));
                    return;
                }
                try {
                    WriteMessageToPipe(generation, descriptor, message);
                    Written(generation, message);
                } catch (const IOChannelError& error) {
                    KillFrom(generation, error.status);
                    break;
                } catch (...) {
                    KillFrom(generation, Status(IOChannelStatusCode::writeMessageException));
                    break;
                }
            }
            Written(generation, std::nullopt);
            SleepLogic();
        }
    } catch (const IOChannelError& error) {
        KillFrom(generation, error.status);
    } catch (...) {
        KillFrom(generation, Status(IOChannelStatusCode::writeLoopException));
    }
}

bool IOChannel::WaitForPipe(unsigned generation, int descriptor, short events) const {
    constexpr int cPollMilliseconds = 100;
    for (;;) {
        if (!Serving(generation)) {
            errno = ECANCELED;
            return false;
        }
        pollfd pipe{descriptor, events, 0};
        const int ready = ::poll(&pipe, 1, cPollMilliseconds);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

void IOChannel::ReadMessageFromPipe(unsigned generation, int descriptor, UIMessage& message) {
    std::string document;
    const UIFrameOutcome outcome = ReadUIFrame(
        [&](void* buffer, std::size_t size) -> ssize_t {
            // Readable, or at its end: the read does not wait.
            return WaitForPipe(generation, descriptor, POLLIN) ? ::read(descriptor, buffer, size)
                                                               : -1;
        },
        document);
    if (outcome) throw IOChannelError(Status(CodeOf(outcome.fault), outcome.error));
    message.id = id_;
    message.text = EncodingCast<UStringRef<UTF8>>(document);
}

void IOChannel::WriteMessageToPipe(unsigned generation, int descriptor, const UIMessage& message) {
    const UIFrameOutcome outcome = WriteUIFrame(
        [&](const void* buffer, std::size_t size) -> ssize_t {
            for (;;) {
                const ssize_t put = ::write(descriptor, buffer, size);
                if (put >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return put;
                if (!WaitForPipe(generation, descriptor, POLLOUT)) return -1;
            }
        },
        message.text.Ref());
    // A message that no frame can hold is dropped alone: the channel itself is sound.
    if (outcome.fault == UIFrameOutcome::documentTooLarge)
        return owner_.ReportUnsentMessage(id_, message.text.SizeInUnits());
    if (outcome) throw IOChannelError(Status(CodeOf(outcome.fault), outcome.error));
}

void IOChannel::TakeBatch(unsigned generation, UIMessageList& messages) {
    const AccessLocker locker(stateLock_);
    if (killed_ || generation != generation_) return;
    outgoing_.ReadMessages(messages);
    writing_ = UIMessageBound{messages.size(), 0};
    for (const UIMessage& message : messages)
        writing_.bytes += message.text.SizeInUnits();
}

void IOChannel::Written(unsigned generation, const std::optional<UIMessage>& message) {
    const AccessLocker locker(stateLock_);
    // A kill has counted the batch out already, and a later start has a writer of its own.
    if (killed_ || generation != generation_) return;
    if (!message) {
        writing_ = UIMessageBound{0, 0};
        return;
    }
    writing_.messages -= std::min<std::size_t>(writing_.messages, 1);
    writing_.bytes -= std::min(writing_.bytes, message->text.SizeInUnits());
}

bool IOChannel::Send(const UIMessage& message) {
    {
        // Under the state lock, so that a kill cannot come between the test and the queueing:
        // the kill empties the queue, and nothing joins it afterwards. What the writer took and
        // has not written yet waits for the program too.
        const AccessLocker locker(stateLock_);
        if (killed_) return false;
        const UIMessageBound room{cOutgoingBound.messages - writing_.messages,
                                  cOutgoingBound.bytes - writing_.bytes};
        if (outgoing_.WriteMessageWithin(message, room)) return true;
    }
    Kill(Status(IOChannelStatusCode::documentNotWritten, ENOBUFS));
    return false;
}

void IOChannel::SendClose() {
    const AccessLocker locker(stateLock_);
    if (!killed_) outgoing_.WriteMessage(UIMessage(id_, CopiedUString<UTF8>()));
}

void IOChannel::DropOutgoing() {
    UIMessageList unsent;
    outgoing_.ReadMessages(unsent);
}

bool IOChannel::UpdateChildAppState(const UIMessage& message) {
    const NullOr<ChildUIAppState> report = ReadChildUIAppState(message.text.Ref());
    if (!report) return false;
    const AccessLocker locker(stateLock_);
    const UIChildAppState state = report->failed ? 2 : 3;
    if (state != childAppState_) childAppStateChanged_ = true;
    childAppState_ = state;
    return true;
}

void IOChannel::SleepLogic() const {
    const auto pause = owner_.GetPowerSaveState() != 0 ? std::chrono::milliseconds(1000)
                                                       : std::chrono::milliseconds(100);
    std::this_thread::sleep_for(pause);
}

IOChannelRef::IOChannelRef(IOChannel* channel) : channel_(channel) {
    if (channel_ != nullptr) channel_->AddReference();
}

IOChannelRef::IOChannelRef(const IOChannelRef& other) : IOChannelRef(other.channel_) {}

IOChannelRef& IOChannelRef::operator=(const IOChannelRef& other) {
    if (other.channel_ != nullptr) other.channel_->AddReference();
    Release();
    channel_ = other.channel_;
    return *this;
}

IOChannelRef::~IOChannelRef() {
    Release();
}

void IOChannelRef::Release() {
    if (channel_ != nullptr && channel_->RemoveReference() == 0) delete channel_;
    channel_ = nullptr;
}
