// The manager's handling of the agent's items: each item the main thread and the workers posted
// becomes messages for the channels it is meant for, and what a program that starts later must
// still see is kept (offers with their page files, action requests, progress, action scripts,
// messages, quiet mode, the changed settings). Action requests that no live user interface shows
// have their deadlines enforced here. A failure while one item is handled is logged and ends the
// handling of that item only.
#include "agent/ui/manager/IOMan.h"

#include "agent/net/listener/ITListener.h"
#include "agent/ui/UIListenConfig.h"
#include "agent/ui/UISettingData.h"
#include "agent/ui/manager/IOManDetail.h"
#include "agent/ui/manager/UIFileNames.h"
#include "agent/ui/messages/UIDocuments.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace {

using namespace IOManDetail;

const Instant cNoDeadline(std::numeric_limits<std::int64_t>::max());

template <class T>
std::unique_ptr<T> Take(std::unique_ptr<UIData>& item) {
    std::unique_ptr<T> taken;
    DynamicCast(item, taken);
    return taken;
}

template <class T>
const T& As(const UIData& item) {
    return dynamic_cast<const T&>(item);
}

NullOr<UIText> TextOrNone(const std::string& text) {
    if (text.empty()) return {};
    return UIText(StdToUTF8Ref(text));
}

Instant InstantOf(const std::optional<TimeObject>& time) {
    return time ? Instant(*time) : Instant(TimeObject());
}

// Writes `bytes` as the whole content of the file at `path`, which is made anew.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "offer page " + path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "offer page " + path);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "offer page " + path);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw std::system_error(errno, std::generic_category(), "offer page " + path);
}

// The listener configuration the control manager posts.
const UIListenConfigData& ListenConfigOf(const UIData& item) {
    return As<UIListenConfigMessage>(item).config;
}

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

} // namespace

FileLocation IOMan::CreateOfferHtmlLoc(std::uint64_t id) const {
    const std::string name = "d_offer" + std::to_string(id) + ".html";
    return settings_.cacheFolder.Child(StdToUTF8Ref(name));
}

bool IOMan::ShouldSendToClient(const FileName& file) {
    if (!file.HasPrefix(U8("_"), false) || !file.HasSuffix(U8(".html"), false)) return true;
    return file == NoSelectionFileName() || file == StandardDashboardFileName() ||
           file == TechnicianDashboardFileName();
}

UStringRef<UTF8> IOMan::GetRestartCmdString(std::uint32_t commandType) {
    if (commandType == cRestartCommand) return U8("Restart");
    if (commandType == cShutdownCommand) return U8("Shutdown");
    return U8("None");
}

std::string IOMan::DisplayedActionState(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::string();
    std::size_t from = colon + 1;
    if (from < text.size() && text[from] == ' ') ++from;
    return text.substr(from);
}

bool IOMan::SendToSingleIOChannel(const CopiedUString<UTF8>& xml, IOChannel* channel) {
    if (channel == nullptr || channel->GetInitializationState() != 2 || channel->Killed() ||
        channel->IsDisabled())
        return false;
    return channel->Send(UIMessage(channel->Id(), xml));
}

bool IOMan::SendToIOChannels(const CopiedUString<UTF8>& xml, const std::string& group,
                             bool allowRemote, bool& anyDisabled, const IOChannel* except) {
    bool sent = false;
    for (const IOChannelRef& channel : channels_) {
        if (channel.Get() == except || !IsApplicableChannel(channel.Get(), allowRemote, group))
            continue;
        if (channel->IsDisabled()) anyDisabled = true;
        if (SendToSingleIOChannel(xml, channel.Get())) sent = true;
    }
    return sent;
}

bool IOMan::SendToIOChannel(std::uint32_t ordinal, const CopiedUString<UTF8>& xml) {
    for (const IOChannelRef& channel : channels_)
        if (channel->ProcessOrdinal() == ordinal) return SendToSingleIOChannel(xml, channel.Get());
    return false;
}

void IOMan::Process_UIMain_To_IOMan() {
    // Most passes find the queue empty; they make no list for it.
    if (!fromMain_.IsPendingMessage()) return;
    UIDataList items;
    fromMain_.ReadMessages(items);
    for (std::unique_ptr<UIData>& item : items) {
        const std::uint32_t type = item->Type();
        try {
            ProcessItem(item);
        } catch (...) {
            ITListenerLog(StdToUTF8Ref("The user interface could not take an item of type " +
                                       std::to_string(type) + ": " +
                                       UTF8ToStd(MakeDiagnosticMessage().Ref())),
                          false);
        }
    }
}

void IOMan::ProcessItem(std::unique_ptr<UIData>& item) {
    switch (item->Type()) {
    case UIOfferData::messageType:
        ProcessOffer(item);
        return;
    case UIActionData::messageType:
        LocalUIDataeAction(Take<UIActionData>(item));
        return;
    case UIRemoveAllData::messageType: {
        const std::uint64_t id = As<UIRemoveAllData>(*item).id;
        RemoveOffer(id, true);
        RemoveAction(id);
        RemoveProgress(id);
        SendToAll(RemoveRequest{RemoveType::All, id, true});
        return;
    }
    case UIMessageData::messageType:
        ProcessMessage(As<UIMessageData>(*item));
        return;
    case UIRemoveMessageData::messageType: {
        const std::uint64_t id = As<UIRemoveMessageData>(*item).id;
        SendToAll(RemoveRequest{RemoveType::Message, id, false});
        messages_.erase(id);
        return;
    }
    case UIActionProgressData::messageType:
        ProcessProgress(item);
        return;
    case UIActionStartActionProgressData::messageType:
        ProcessStartProgress(As<UIActionStartActionProgressData>(*item));
        return;
    case UIRemoveOfferData::messageType: {
        const auto& remove = As<UIRemoveOfferData>(*item);
        if (remove.deleted) RemoveOffer(remove.offerId, true);
        SendToAll(RemoveRequest{RemoveType::Offer, remove.offerId, remove.deleted});
        return;
    }
    case UIRemoveActionData::messageType: {
        const std::uint64_t id = As<UIRemoveActionData>(*item).id;
        RemoveAction(id);
        SendToAll(RemoveRequest{RemoveType::Action, id, false});
        return;
    }
    case UIPageAvailableData::messageType:
        ProcessPage(As<UIPageAvailableData>(*item));
        return;
    case UIStartQuietModeData::messageType: {
        std::unique_ptr<UIStartQuietModeData> quiet = Take<UIStartQuietModeData>(item);
        SendToAll(QuietModeStart{TimeObject(quiet->start, TimeZone()),
                                 TimeObject(quiet->end, TimeZone())});
        quietMode_ = std::move(quiet);
        return;
    }
    case UIEndQuietModeData::messageType:
        SendToAll(QuietModeEnd{});
        quietMode_.reset();
        return;
    case UIListenConfigData::messageType:
        ProcessListenConfig(*item);
        return;
    case UIUpdatePowerHistoryIdleThreshold::messageType: {
        const TimeInterval threshold = As<UIUpdatePowerHistoryIdleThreshold>(*item).value;
        SendToAll(UpdatePowerHistoryIdleThreshold{threshold});
        settings_.initialSettings.idleThreshold = threshold;
        return;
    }
    case UIPowerHistoryEnable::messageType:
        SendToAll(PowerHistoryEnable{As<UIPowerHistoryEnable>(*item).value});
        return;
    case UIMainDialogEnable::messageType: {
        const bool enabled = As<UIMainDialogEnable>(*item).value;
        SendToAll(MainDialogEnable{enabled});
        if (enabled && settings_.initialSettings.trayMode != 2)
            SendToAll(TrayModeMessage{settings_.initialSettings.trayMode});
        settings_.initialSettings.hasMainDialog = enabled;
        return;
    }
    case UITrayModeMessage::messageType: {
        const std::uint32_t mode = As<UITrayModeMessage>(*item).value;
        SendToAll(TrayModeMessage{mode});
        settings_.initialSettings.trayMode = mode;
        return;
    }
    case UIBalloonModeMessage::messageType: {
        const std::uint32_t mode = As<UIBalloonModeMessage>(*item).value;
        SendToAll(BalloonModeMessage{mode});
        settings_.initialSettings.balloonMode = mode;
        return;
    }
    case UIStartDeepPowerSaveModeData::messageType:
        SendToAll(PowerSaveModeStart{});
        powerSaveState_ = 2;
        return;
    case UIStartLightPowerSaveModeData::messageType:
        SendToAll(PowerSaveModeStart{});
        powerSaveState_ = 1;
        return;
    case UIStartNormalPowerSaveModeData::messageType:
        SendToAll(PowerSaveModeEnd{});
        powerSaveState_ = 0;
        return;
    case UIActionRunningTray::messageType:
        SendToAll(ActionRunningTray{As<UIActionRunningTray>(*item).value});
        return;
    case UIActionRunningTopmost::messageType:
        SendToAll(ActionRunningTopmost{As<UIActionRunningTopmost>(*item).value});
        return;
    case UIStartingDownload::messageType:
        SendToAll(StartingDownload{As<UIStartingDownload>(*item).id});
        return;
    case UIActionScriptData::messageType: {
        std::unique_ptr<UIActionScriptData> script = Take<UIActionScriptData>(item);
        bool anyDisabled = false;
        SendToIOChannels(ConvertToXML(ActionScript{script->actionId, Text(script->scriptType),
                                                   Text(script->script)}),
                         script->endUserGroup, script->remoteConsoles, anyDisabled);
        actionScripts_.push_back(std::move(script));
        return;
    }
    case UIOfferRelevanceChangeData::messageType: {
        const auto& change = As<UIOfferRelevanceChangeData>(*item);
        bool anyDisabled = false;
        SendToIOChannels(ConvertToXML(OfferRelevanceChange{change.offerId, change.relevant}),
                         change.endUserGroup, change.remoteConsoles, anyDisabled);
        for (const auto& offer : offers_) {
            if (offer->offerId != change.offerId) continue;
            offer->relevant = change.relevant;
            if (change.relevant) offer->taken = false;
            break;
        }
        return;
    }
    default:
        // Items that only travel away from the manager, and unknown kinds: deleted.
        return;
    }
}

void IOMan::WriteOfferPage(std::uint64_t id, const std::string& page) {
    const FileLocation location = CreateOfferHtmlLoc(id);
    try {
        WriteWholeFile(UTF8ToStd(location.PathRef()), page);
    } catch (...) {
        // The offer is still sent: the program shows it without its page.
        ITListenerLog(
            StdToUTF8Ref("The page of offer " + std::to_string(id) +
                         " could not be written: " + UTF8ToStd(MakeDiagnosticMessage().Ref())),
            false);
    }
}

void IOMan::ProcessOffer(std::unique_ptr<UIData>& item) {
    std::unique_ptr<UIOfferData> offer = Take<UIOfferData>(item);
    WriteOfferPage(offer->offerId, offer->description);
    offer->description.clear();
    for (const IOChannelRef& channel : channels_) {
        if (!IsApplicableChannel(channel.Get(), offer->remoteConsoles, offer->endUserGroup))
            continue;
        bool newForUser = false;
        bool hidden = false;
        GetOfferInfo(offer->offerId, UTF8ToStd(channel->UserName()), newForUser, hidden);
        const OfferNotification notice = MakeOfferNotification(*offer, newForUser, hidden);
        SendToSingleIOChannel(ConvertToXML(notice), channel.Get());
    }
    offers_.push_back(std::move(offer));
}

OfferNotification IOMan::MakeOfferNotification(const UIOfferData& offer, bool newForUser,
                                               bool hidden) {
    OfferNotification notice;
    notice.id = offer.offerId;
    notice.title = Text(offer.title);
    notice.category = Text(offer.category);
    notice.subactionIds = Text(offer.subActionIds);
    notice.metaData = Text(offer.metaData);
    notice.correlationTag = Text(offer.correlationTag);
    notice.actionStateString = Text(offer.actionState);
    notice.announce = newForUser && offer.announce;
    notice.hidden = hidden;
    notice.isGroup = offer.isGroup;
    notice.relevant = offer.relevant;
    notice.beenAccepted = offer.beenAccepted;
    notice.subactionCount = offer.subActionCount;
    notice.postActionBehavior = UIText(GetRestartCmdString(offer.postActionCommand));
    notice.actionIssueDate = offer.issueDate;
    return notice;
}

ActionRequest IOMan::MakeActionRequest(const UIActionData& action, const TimeObject& deadline) {
    const std::uint32_t command = action.includedPostActionCommand != 0
                                      ? action.includedPostActionCommand
                                      : action.postActionCommand;
    return ActionRequest(
        action.actionId, NullOr<TimeObject>(deadline), StdToUTF8Ref(action.title),
        StdToUTF8Ref(action.description), action.cancellable, command == cShutdownCommand,
        command == cRestartCommand, action.includedPostActionCommand != 0,
        action.postActionCommand != 0 ? action.run : action.deadlineWord != 0, action.requestSave,
        action.useCannedStrings, TextOrNone(action.preActionMessage),
        action.preview ? NullOr<UIText>(Text(action.previewText)) : NullOr<UIText>(),
        TextOrNone(action.sourceActionTitle), NullOr<UIText>(Text(action.metaData)));
}

void IOMan::GetOfferInfo(std::uint64_t id, const std::string& user, bool& newForUser,
                         bool& hidden) {
    hidden = false;
    // Without an action history every offer counts as new for every user.
    newForUser = true;
    if (!actionHistory_) return;
    if (const std::optional<bool> stored = actionHistory_->OfferIsHidden(id, user)) {
        newForUser = false;
        hidden = *stored;
        return;
    }
    actionHistory_->UpdateOffer(id, user, false);
}

void IOMan::ReturnAction(std::unique_ptr<UIActionData> action) {
    if (action->postActionCommand != 0)
        action->firstOutcome = true;
    else
        action->secondOutcome = true;
    PostToMain(std::move(action));
}

void IOMan::LocalUIDataeAction(std::unique_ptr<UIActionData> action) {
    const std::string& group = action->endUserGroup;
    const bool remote = action->remoteConsoles;
    if (action->presenceQuery) {
        const bool present = std::any_of(channels_.begin(), channels_.end(), [&](const auto& c) {
            return !c->Killed() && !c->IsDisabled() && c->GetInitializationState() == 2 &&
                   IsApplicableChannel(c.Get(), remote, group);
        });
        if (present) {
            action->firstOutcome = true;
            PostToMain(std::move(action));
            return;
        }
        action->constraint = cConstraintNotShown;
        PostToMain(std::make_unique<UIChangeActionConstraintData>(
            action->actionId, cConstraintNotShown, action->postActionCommand));
        actions_.push_back(std::move(action));
        return;
    }
    if (action->uiRequired && GetLoginCountOfInterest(false) == 0 &&
        !(remote && GetLoginCountOfInterest(true) != 0)) {
        ReturnAction(std::move(action));
        return;
    }

    const TimeObject deadline =
        action->deadline ? *action->deadline
                         : TimeObject(environment_.clock() +
                                          TimeInterval::Second() * action->defaultDeadlineDelay,
                                      TimeZone::Local());
    if (Instant(deadline) < earliestDeadline_) earliestDeadline_ = Instant(deadline);

    const ActionRequest request = MakeActionRequest(*action, deadline);
    bool anyDisabled = false;
    const bool sent = SendToIOChannels(ConvertToXML(request), group, remote, anyDisabled);

    if (!(sent || !action->uiRequired || GetKilledOrDisabledChannelCount(false) != 0 ||
          (remote && GetKilledOrDisabledChannelCount(true) != 0))) {
        action->secondOutcome = true;
        PostToMain(std::move(action));
        return;
    }
    if (!action->deadline && (sent || anyDisabled)) {
        action->deadline = deadline;
        PostToMain(std::make_unique<UISetRunAtTimeData>(deadline, action->actionId));
    }
    action->constraint = sent ? cConstraintShown : cConstraintNotShown;
    PostToMain(std::make_unique<UIChangeActionConstraintData>(action->actionId, action->constraint,
                                                              action->postActionCommand));
    actions_.push_back(std::move(action));
}

void IOMan::ProcessMessage(const UIMessageData& item) {
    UpdateActionStateInOfferList(item.messageId, item.actionState);
    MessageRequest request;
    request.id = item.messageId;
    request.title = Text(item.title);
    request.message = Text(item.message);
    request.actionState = Text(item.actionState);
    request.isCompletionMessage = item.completion;
    if (item.timeout != 0) request.timeout = TimeInterval::Second() * item.timeout;
    bool anyDisabled = false;
    SendToIOChannels(ConvertToXML(request), item.endUserGroup, item.remoteConsoles, anyDisabled);
    messages_.insert_or_assign(item.messageId,
                               MessageRequestElement(request, item.endUserGroup,
                                                     item.remoteConsoles, environment_.clock()));
}

UIActionStatus IOMan::StatusOf(const UIActionProgressData& progress) {
    UIActionStatus status;
    if (!progress.result.empty())
        status.actionStateString = IOMan::DisplayedActionState(progress.result);
    if (progress.bytesToDownload != 0) {
        status.bytesDownloaded = progress.bytesDownloaded;
        status.bytesToDownload = progress.bytesToDownload;
    }
    return status;
}

void IOMan::ProcessProgress(std::unique_ptr<UIData>& item) {
    std::unique_ptr<UIActionProgressData> incoming = Take<UIActionProgressData>(item);
    UpdateActionStateInOfferList(incoming->actionId, incoming->result);
    UIActionProgressData* entry = nullptr;
    for (const auto& kept : progress_)
        if (kept->actionId == incoming->actionId) entry = kept.get();
    if (entry != nullptr) {
        entry->Set(incoming->result, incoming->bytesDownloaded, incoming->bytesToDownload,
                   incoming->offer);
    } else {
        progress_.push_back(std::move(incoming));
        entry = progress_.back().get();
    }
    SendToAll(ProgressNotification(ProgressID(entry->actionId, entry->count), entry->offer,
                                   StatusOf(*entry)));
}

void IOMan::ProcessStartProgress(const UIActionStartActionProgressData& item) {
    UpdateActionStateInOfferList(item.actionId, item.result);
    SendToAll(ProgressNotification(
        ProgressID(item.actionId, item.count), item.offer, StatusOf(item),
        NullOr<UIText>(Text(item.issuer)),
        NullOr<TimeObject>(TimeObject(item.issued, TimeZone::Local())),
        NullOr<TimeObject>(TimeObject(item.lastChange, TimeZone::Local())),
        NullOr<UIText>(Text(item.name)), NullOr<bool>(item.trivial), NullOr<bool>(!item.uiShown),
        NullOr<UIText>(), NullOr<bool>(item.isGroup), NullOr<UIText>(Text(item.subActionIds)),
        NullOr<UIText>(UIText())));
}

void IOMan::ProcessListenConfig(const UIData& item) {
    const UIListenConfigData& config = ListenConfigOf(item);
    if (!config.listen) {
        listener_->Shutdown();
        return;
    }
    listener_->ListenTo(config.port, ForwardingOf(config),
                        static_cast<ResolveHostAddressesOrderingMode>(config.ipFamilyPreferred));
}

void IOMan::ProcessPage(const UIPageAvailableData& item) {
    const UStringRef<UTF8> tab = StdToUTF8Ref(item.tabId);
    FileName main = tab == TechnicianDashboardTabID() ? TechnicianDashboardFileName()
                                                      : StandardDashboardFileName();
    FileName second = IsExtendedTab(tab) ? FileName(tab) : FileName();
    SendToIOChannel(item.ordinal, ConvertToXML(PageAvailable(StdToUTF8Ref(item.page),
                                                             std::move(main), std::move(second))));
}

void IOMan::UpdateActionStateInOfferList(std::uint64_t id, const std::string& state) {
    if (state.empty()) return;
    for (const auto& offer : offers_) {
        if (offer->offerId != id) continue;
        offer->actionState = state.front() == ':' ? state : DisplayedActionState(state);
        return;
    }
}

void IOMan::RemoveOffer(std::uint64_t id, bool destroy) {
    const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                    [&](const auto& o) { return o->offerId == id; });
    if (offer != offers_.end()) {
        const std::string page = UTF8ToStd(CreateOfferHtmlLoc(id).PathRef());
        ::unlink(page.c_str());
        if (!destroy) (void)offer->release();
        offers_.erase(offer);
        return;
    }
    if (destroy) {
        const auto script = std::find_if(actionScripts_.begin(), actionScripts_.end(),
                                         [&](const auto& s) { return s->actionId == id; });
        if (script != actionScripts_.end()) {
            actionScripts_.erase(script);
            return;
        }
    }
    if (actionHistory_) actionHistory_->DeleteOffer(id);
}

void IOMan::RemoveAction(std::uint64_t id) {
    const auto at = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const auto& a) { return a->actionId == id; });
    if (at != actions_.end()) actions_.erase(at);
}

void IOMan::RemoveProgress(std::uint64_t id) {
    const auto at = std::find_if(progress_.begin(), progress_.end(),
                                 [&](const auto& p) { return p->actionId == id; });
    if (at != progress_.end()) progress_.erase(at);
}

bool IOMan::IsDeadlineCandidate(const UIActionData& action) const {
    if (!action.hasDeadline || action.deadlineWord == 0) return false;
    if (GetLocalLoginCount() == 0 && !(action.remoteConsoles && GetRemoteLoginCount() != 0))
        return false;
    bool anyLive = false;
    bool anyDead = false;
    for (const IOChannelRef& channel : channels_) {
        if (channel->GetInitializationState() != 2 ||
            !IsApplicableChannel(channel.Get(), action.remoteConsoles, action.endUserGroup))
            continue;
        if (channel->Killed() || channel->IsDisabled())
            anyDead = true;
        else
            anyLive = true;
    }
    return !anyLive && anyDead;
}

void IOMan::FindEarliestDeadline() {
    earliestDeadline_ = cNoDeadline;
    for (const auto& action : actions_)
        if (IsDeadlineCandidate(*action))
            earliestDeadline_ = std::min(earliestDeadline_, InstantOf(action->deadline));
}

void IOMan::EnforceDeadlines(Instant now) {
    if (now < earliestDeadline_) return;
    earliestDeadline_ = cNoDeadline;
    for (auto at = actions_.begin(); at != actions_.end();) {
        UIActionData& action = **at;
        if (!action.deadline || !IsDeadlineCandidate(action)) {
            ++at;
            continue;
        }
        const Instant deadline(*action.deadline);
        if (now < deadline) {
            earliestDeadline_ = std::min(earliestDeadline_, deadline);
            ++at;
            continue;
        }
        std::unique_ptr<UIActionData> taken = std::move(*at);
        at = actions_.erase(at);
        ReturnAction(std::move(taken));
    }
}
