// The notification listener's thread: listen configurations in, the listener's passes, and its
// commands and log lines out to the queues.
#include "agent/client/NotificationListener.h"

#include "agent/control/commands/ControlCommandServices.h"
#include "agent/net/listener/ITListener.h"
#include "agent/ui/UIChannelServices.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace {

// The command ids the bridge routes apart from the rest.
constexpr std::uint32_t cWakeFromDeepSleep = 22;
constexpr std::uint32_t cFastQuery = 23;
constexpr std::uint32_t cPushNotification = 24;
// For the persistent connection (26, 28) and the peer cache (29), which have no handling of
// their own in this agent yet.
constexpr std::uint32_t cForwardOverPersistentConnection = 26;
constexpr std::uint32_t cPreparePersistentConnection = 28;
constexpr std::uint32_t cPeerCacheNotice = 29;

// The wake-on-LAN forwarding of a listen configuration.
ClientWOLForwardingParameters ForwardingOf(const UIListenConfigData& config) {
    ClientWOLForwardingParameters parameters;
    parameters.enabled = config.forwarding;
    parameters.debugLogging = config.forwardingDebug;
    parameters.ownAddress = config.adapter.address;
    parameters.subnetAddress = config.adapter.subnet.Address();
    parameters.subnetMask = config.adapter.subnet.Mask();
    parameters.password = config.password;
    parameters.packetsPerSecond = config.forwardingRate;
    return parameters;
}

void Post(UIDataQueue& queue, const ListenerCommand& command) {
    std::unique_ptr<UIData> item = std::make_unique<UICommandData>(
        static_cast<ClientCommandID>(command.type), command.argument1, command.argument2,
        command.sequence, command.text);
    // A command equal to one already queued is dropped by the queue.
    queue.WriteMessage(item);
}

} // namespace

NotificationListener::NotificationListener(UIDataQueue& toManager, UIDataQueue& toControl,
                                           UIDataQueue& toFastQuery)
    : toManager_(toManager), toControl_(toControl), toFastQuery_(toFastQuery),
      listener_(std::make_unique<ITListener>(*this)) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "notification listener pipe");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
}

NotificationListener::~NotificationListener() {
    Stop();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

bool NotificationListener::Start() {
    if (thread_.joinable()) return true;
    stop_ = false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void NotificationListener::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    const char byte = 0;
    (void)!::write(wakeWrite_, &byte, 1);
    thread_.join();
}

void NotificationListener::Run() {
    while (!stop_) {
        Pass();
        Wait();
    }
    listener_->Shutdown();
}

void NotificationListener::Pass() {
    UIDataList items;
    toManager_.ReadMessages(items);
    for (const std::unique_ptr<UIData>& item : items)
        Configure(*item);
    listener_->GetPendingMessage(Instant::Now());
}

void NotificationListener::Configure(const UIData& item) {
    if (item.Type() != UIListenConfigMessage::messageType) return;
    const UIListenConfigData& config = static_cast<const UIListenConfigMessage&>(item).config;
    if (!config.listen) {
        listener_->Shutdown();
        return;
    }
    listener_->ListenTo(config.port, ForwardingOf(config),
                        static_cast<ResolveHostAddressesOrderingMode>(config.ipFamilyPreferred));
}

void NotificationListener::Wait() {
    std::vector<pollfd> waiting{{wakeRead_, POLLIN, 0}};
    for (const int socket : listener_->Sockets())
        waiting.push_back({socket, POLLIN, 0});
    if (::poll(waiting.data(), waiting.size(), 250) > 0 && (waiting[0].revents & POLLIN) != 0) {
        char drained[16];
        while (::read(wakeRead_, drained, sizeof drained) > 0) {
        }
    }
}

std::uint16_t NotificationListener::ListeningPort() const {
    return listener_->Sockets().empty() ? 0 : listener_->Port();
}

void NotificationListener::ITListenerCommand(ListenerCommand& command) {
    switch (command.type) {
    case cWakeFromDeepSleep:
        toControl_.SetWakeFromDeepSleepCommand(true);
        Post(toControl_, command);
        return;
    case cFastQuery:
        Post(toFastQuery_, command);
        return;
    case cPushNotification:
    case cForwardOverPersistentConnection:
    case cPreparePersistentConnection:
    case cPeerCacheNotice:
        return;
    default:
        Post(toControl_, command);
        return;
    }
}

void NotificationListener::ITListenerLog(const UStringRef<UTF8>& text, bool debug) {
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), UTF8ToStd(text), debug);
    toControl_.WriteMessage(item);
}

NotificationListener& TheNotificationListener() {
    static NotificationListener listener(GetUIMainToIOManQueue(), GetIOManToCtrlManQueue(),
                                         GetIOManToFastQManQueue());
    return listener;
}
