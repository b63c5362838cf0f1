// The documents of the user-interface programs: each child element of a document is one message,
// handled in document order. The users' answers go back to the action manager, postponements
// change the reminder, requests for descriptions, progress, downloads (by the download manager's
// estimate) and history are answered on the asking channel, and activity, visibility and log
// lines are passed on (each log line as one line, so many a minute). A document that cannot be
// read, or a handler that fails, ends the handling of that document only.
#include "agent/ui/manager/IOMan.h"

#include "agent/control/ThreadKiller.h"
#include "agent/control/log/LogLine.h"
#include "agent/ui/manager/IOManDetail.h"
#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIToClientMessages.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"

#include <algorithm>

namespace {

using namespace IOManDetail;

// An empty document from a program.
class InvalidUIMessage : public DebuggableException {};

template <class M>
M Read(const XMLElement& element) {
    return ReadMessageElement<M>(element);
}

bool FromChildUI(const UIOriginator& originator) {
    return originator && UTF8ToStd(originator->Ref()) == "ChildUI";
}

// The state text shown for a history item: after the first ":" and one blank; none when empty.
UIActionStatus HistoryStatus(const std::string& state) {
    UIActionStatus status;
    if (!state.empty()) status.actionStateString = IOMan::DisplayedActionState(state);
    return status;
}

} // namespace

void IOMan::SetChildUIActive(bool child) {
    if (child) toControl_.SetChildUIActiveOneShot();
}

void IOMan::AlertClient() {
    if (powerSaveState_ == 2) toControl_.SetWakeFromDeepSleepCommand(true);
}

void IOMan::Process_Input_Message(const UIMessage& message, Instant now) {
    try {
        if (message.text.SizeInUnits() == 0) throw InvalidUIMessage();
        const std::unique_ptr<XMLElement> root = ParseUIDocument(message.text.Ref());
        for (const XMLElement& element : root->Children()) {
            const std::string name = UTF8ToStd(element.GetName());
            IOChannel* channel = FindIOChannel(message.id);
            if (name == ReadyForData::xmlTag) {
                const ReadyForData ready = Read<ReadyForData>(element);
                if (channel == nullptr) continue;
                // A channel being initialised or initialised already is not started over.
                if (channel->GetInitializationState() == 0) channel->SetReadyForData();
                channel->SetUIProcessID(ready.clientUIPid);
            } else if (name == ActionTaken::xmlTag) {
                if (!HandleActionTaken(element, channel)) return;
            } else if (name == RemindTime::xmlTag) {
                const RemindTime remind = Read<RemindTime>(element);
                settings_.initialSettings.remindTime = remind.timeObject;
                PostFromProgram(std::make_unique<UIRemindTimeData>(remind.timeObject));
            } else if (name == RemindInterval::xmlTag) {
                const RemindInterval remind = Read<RemindInterval>(element);
                settings_.initialSettings.remindInterval = remind.timeInterval;
                PostFromProgram(std::make_unique<UIRemindIntervalData>(remind.timeInterval));
            } else if (name == ClientUIErrorMessage::xmlTag) {
                const ClientUIErrorMessage error = Read<ClientUIErrorMessage>(element);
                PostFromProgram(std::make_unique<UIErrorMessageData>(
                    static_cast<std::int32_t>(error.errorCode),
                    ProgramText(UTF8ToStd(error.debugString.Ref()))));
            } else if (name == DescriptionRequest::xmlTag) {
                const DescriptionRequest request = Read<DescriptionRequest>(element);
                const auto offer = std::find_if(offers_.begin(), offers_.end(), [&](const auto& o) {
                    return o->offerId == request.id;
                });
                if (offer == offers_.end() || channel == nullptr ||
                    !IsGroupMember(*channel, (*offer)->endUserGroup))
                    continue;
                SetChildUIActive(FromChildUI(request.originator));
                WriteXMLToChannel(channel,
                                  OfferDescription(request.id, CreateOfferHtmlLoc(request.id)));
                AlertClient();
            } else if (name == LoadRequest::xmlTag) {
                if (channel == nullptr) continue;
                const LoadRequest request = Read<LoadRequest>(element);
                SetChildUIActive(FromChildUI(request.originator));
                PostFromProgram(std::make_unique<UILoadRequestData>(
                    ProgramText(UTF8ToStd(request.href.Ref())),
                    ProgramText(UTF8ToStd(request.tabID.Ref())), channel->ProcessOrdinal()));
                AlertClient();
            } else if (name == ActivityTracking::xmlTag) {
                const ActivityTracking activity = Read<ActivityTracking>(element);
                if (channel == nullptr) continue;
                PostFromProgram(std::make_unique<UIActivityTracking>(
                    activity.eventTime, activity.eventType, channel->Id()));
            } else if (name == ClientUIVisibility::xmlTag) {
                const ClientUIVisibility visibility = Read<ClientUIVisibility>(element);
                if (channel == nullptr) continue;
                SetChildUIActive(FromChildUI(visibility.originator));
                channel->SetWindowVisible(visibility.visible);
                windowVisible_ = visibility.visible ||
                                 std::any_of(channels_.begin(), channels_.end(),
                                             [](const auto& c) { return c->IsWindowVisible(); });
            } else if (name == RequestActionHistory::xmlTag) {
                if (channel == nullptr) continue;
                const RequestActionHistory request = Read<RequestActionHistory>(element);
                if (FromChildUI(request.originator)) {
                    SetChildUIActive(true);
                    AlertClient();
                }
                if (!actionHistory_) continue;
                try {
                    ActionHistoryDetails details;
                    if (!actionHistory_->ReadActionHistoryDetails(
                            request.progressID.id, request.progressID.tryCount, details))
                        continue;
                    NullOr<LocalAcceptor> acceptor;
                    if (!details.userName.empty())
                        acceptor =
                            LocalAcceptor(CopiedUString<UTF8>(StdToUTF8Ref(details.userName)),
                                          details.response == ActionUserResponse::Cancelled);
                    WriteXMLToChannel(
                        channel, ActionHistoryInfo(request.progressID, StdToUTF8Ref(details.script),
                                                   StdToUTF8Ref(details.scriptType), details.line,
                                                   acceptor, details.activeCount));
                    AlertClient();
                } catch (...) {
                    // A history that cannot be read answers nothing for this element.
                }
            } else if (name == RequestHistoryRange::xmlTag) {
                if (channel == nullptr) continue;
                HandleHistoryRange(element, *channel, now);
            } else if (name == HideOfferMessage::xmlTag) {
                if (channel == nullptr) continue;
                const HideOfferMessage hide = Read<HideOfferMessage>(element);
                if (actionHistory_)
                    actionHistory_->UpdateOffer(hide.id, UTF8ToStd(channel->UserName()), true);
                AlertClient();
            } else if (name == ActionProgressRequest::xmlTag) {
                if (channel == nullptr) continue;
                const ActionProgressRequest request = Read<ActionProgressRequest>(element);
                if (FromChildUI(request.originator)) {
                    SetChildUIActive(true);
                    AlertClient();
                }
                SendActionProgressState(request.id, *channel);
            } else if (name == DownloadProgressRequest::xmlTag) {
                if (channel == nullptr) continue;
                const DownloadProgressRequest request = Read<DownloadProgressRequest>(element);
                if (FromChildUI(request.originator)) AlertClient();
                const IOManTransferEstimate estimate = IOManTransferProgressEstimate(request.id);
                WriteXMLToChannel(
                    channel, DownloadProgress{request.id, estimate.totalKnown, estimate.totalBytes,
                                              estimate.completedBytes + estimate.currentFileBytes});
            } else if (name == UILogMessage::xmlTag) {
                HandleLogLine(element, now);
            } else if (name == ActionRetry::xmlTag) {
                if (!settings_.initialSettings.vupv3Enable) continue;
                const ActionRetry retry = Read<ActionRetry>(element);
                const auto offer = std::find_if(offers_.begin(), offers_.end(), [&](const auto& o) {
                    return o->offerId == retry.id;
                });
                if (offer == offers_.end() || channel == nullptr ||
                    !IsGroupMember(*channel, (*offer)->endUserGroup))
                    continue;
                SendActionProgressState(retry.id, *channel);
                SetChildUIActive(FromChildUI(retry.originator));
                PostFromProgram(
                    std::make_unique<UIActionRetryData>(retry.id, UTF8ToStd(channel->UserName())));
                AlertClient();
            }
        }
    } catch (...) {
        // The rest of this document is not handled; earlier elements keep their effect.
    }
}

void IOMan::HandleLogLine(const XMLElement& element, Instant now) {
    const UILogMessage log = Read<UILogMessage>(element);
    switch (uiLogLines_.Take(now)) {
    case UILogLineBudget::Verdict::write:
        ITListenerLog(StdToUTF8Ref(OneLogLine(UTF8ToStd(log.message.Ref()), cUILogLineLimit)),
                      log.isDebug);
        return;
    case UILogLineBudget::Verdict::dropWithNotice:
        ITListenerLog(StdToUTF8Ref("Log lines from user interfaces are dropped for the rest of "
                                   "this minute: more than " +
                                   std::to_string(cUILogLinesPerMinute) + " came in it."),
                      false);
        return;
    case UILogLineBudget::Verdict::drop:
        return;
    }
}

bool IOMan::HandleActionTaken(const XMLElement& element, IOChannel* channel) {
    const ActionTaken taken = Read<ActionTaken>(element);
    const bool child = FromChildUI(taken.originator);
    if (taken.isOffer) {
        const auto at = std::find_if(offers_.begin(), offers_.end(),
                                     [&](const auto& o) { return o->offerId == taken.id; });
        if (at == offers_.end() || channel == nullptr ||
            !IsGroupMember(*channel, (*at)->endUserGroup))
            return true;
        UIOfferData& offer = **at;
        if (!taken.isCancel) {
            // A second acceptance ends the document.
            if (offer.taken) return false;
            SendActionProgressState(offer.offerId, *channel);
            SendToAll(RemoveRequest{RemoveType::All, offer.offerId, false});
            offer.taken = true;
            offer.beenAccepted = true;
        } else {
            if (offer.cancelled) return false;
            offer.cancelled = true;
        }
        offer.userName = UTF8ToStd(channel->UserName());
        if (child) {
            offer.fromChildUI = 1;
            SetChildUIActive(true);
        }
        if (settings_.initialSettings.vupv3Enable) {
            PostToMain(std::make_unique<UIOfferData>(offer));
        } else {
            std::unique_ptr<UIOfferData> handed = std::move(*at);
            offers_.erase(at);
            PostToMain(std::move(handed));
        }
        AlertClient();
        return true;
    }
    const auto at = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const auto& a) { return a->actionId == taken.id; });
    if (at == actions_.end() || channel == nullptr || !IsGroupMember(*channel, (*at)->endUserGroup))
        return true;
    UIActionData& action = **at;
    if (taken.isCancel) {
        action.answer = true;
    } else {
        action.firstOutcome = true;
        if (action.postActionCommand == cRestartCommand) toControl_.SetRestartCommand(true);
    }
    SendToAll(RemoveRequest{RemoveType::All, action.actionId, false});
    action.userName = UTF8ToStd(channel->UserName());
    SetChildUIActive(child);
    std::unique_ptr<UIActionData> handed = std::move(*at);
    actions_.erase(at);
    PostToMain(std::move(handed));
    AlertClient();
    return true;
}

void IOMan::HandleHistoryRange(const XMLElement& element, IOChannel& channel, Instant now) {
    RequestHistoryRange request;
    request.rangeStart = TimeObject(Instant(0), TimeZone::Local());
    request.rangeEnd = TimeObject(now, TimeZone::Local());
    XMLSerialize(element, request);
    if (FromChildUI(request.originator)) {
        SetChildUIActive(true);
        AlertClient();
    }
    if (!actionHistory_) return;
    std::vector<ActionHistoryItem> items;
    try {
        actionHistory_->ReadActionHistoryItems(Instant(request.rangeStart),
                                               Instant(request.rangeEnd), items);
    } catch (...) {
        // The items read so far are answered.
    }
    std::vector<ProgressNotification> notifications;
    notifications.reserve(items.size());
    for (const ActionHistoryItem& item : items) {
        ProgressNotification notice(ProgressID(item.actionId, item.totalActiveCount), item.isOffer,
                                    HistoryStatus(item.state));
        notice.issuer = Text(item.issuerName);
        notice.name = Text(item.actionName);
        notice.subactionIds = Text(item.subIds);
        notice.metaData = Text(item.metaData);
        notice.issuedTime = TimeObject(item.issuedTime, TimeZone::Local());
        notice.lastChange = TimeObject(item.changeTime, TimeZone::Local());
        notice.isTrivial = item.trivial;
        notice.isGroup = item.isGroup;
        notice.noUI = !item.hadUserInterface;
        if (request.originator) notice.destination = UIText(request.originator->Ref());
        notifications.push_back(std::move(notice));
    }
    const std::vector<CopiedUString<UTF8>> documents = ProgressNotificationDocuments(notifications);
    for (const CopiedUString<UTF8>& document : documents)
        if (!channel.Send(UIMessage(channel.Id(), document))) return;
    if (!documents.empty()) AlertClient();
}

void IOMan::SendActionProgressState(std::uint64_t id, IOChannel& channel) {
    ActionProgress::ClientActionState state = ActionProgress::Ready;
    if (busy_.busy || busy_.IsActionBusy())
        state = busy_.RunningActionId() == id ? ActionProgress::RunningThisAction
                                              : ActionProgress::Busy;
    WriteXMLToChannel(&channel, ActionProgress{id, state});
}
