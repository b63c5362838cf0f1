// The manager's session refresh: channels made for new sessions and tried at once, started
// again by the retry rules, removed with their sessions (and a day after their death), their
// starts, deaths and removals reported to the main thread; the channels that became ready; the
// messages of the programs, after which what the channels that ended held is given back.
#include "agent/ui/manager/IOMan.h"

#include "agent/ui/manager/UISessionFolders.h"
#include "agent/ui/messages/UIDocuments.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/io/system/UserByName.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <pwd.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <memory>
#include <variant>

namespace {

// Matches channels_ against the current sessions and passes each change to the main thread through
// PostToMain. RefreshIOChannels paces itself by the periods below; each start goes through
// TryToStartChannel, and a channel whose session is gone moves from channels_ to removed_.
// NoteEnded sets channelEnded_ at a death or removal, and Process_IThread_To_IOMan clears it,
// along with removed_, once the manager alone refers to the ended channels. ReexamineActions
// judges the waiting actions_ again after a change, while InitializeNewIOChannels hands over those
// that waited for a ready channel.
const TimeInterval cGroupCachePurgePeriod = TimeInterval::Second() * 600;
const TimeInterval cGroupCacheAge = TimeInterval::Second() * 3600;
const TimeInterval cKilledChannelCheckPeriod = TimeInterval::Second() * 3;
const TimeInterval cRecentKillWindow = TimeInterval::Second() * 120;
const TimeInterval cSessionRefreshPeriod = TimeInterval::Second() * 30;
const TimeInterval cDeadChannelRemovalAge = TimeInterval::Second() * 86400;
const TimeInterval cFailedStartRetryPause = TimeInterval::Second() * 30;
const TimeInterval cFailedProcessRetryPause = TimeInterval::Second() * 300;
const TimeInterval cTriesResetAge = TimeInterval::Second() * 3600;
// Counts only restarts after a program was launched and then died: tries goes from 0 to 1 to 2,
// and a death at 2 leaves the channel dead until the one-day removal. Failures before launch do
// not use up tries.
constexpr std::uint32_t cFailedProcessRetries = 2;

// Whether more than `period` has passed since `since`; a time in the future (the clock went
// back) counts as passed.
bool MoreThan(Instant now, Instant since, TimeInterval period) {
    return now < since || now - since > period;
}

// The periodic steps' test: false while `now` is within `period` after `since`.
bool Due(Instant now, Instant since, TimeInterval period) {
    // Differs from MoreThan at the boundary: with `since` at 100 s and a period of 30 s, this is
    // true at 130 s exactly, MoreThan only after it.
    return now < since || !(now - since < period);
}

} // namespace

void ClosePipeMessage(IOChannel& channel) {
    channel.SendClose();
}

// Searches only channels_, so a channel already moved to removed_ is not found and its session id
// can get a new one. The pointer is borrowed: channels_ keeps the reference.
IOChannel* IOMan::FindIOChannel(std::uint32_t sessionId) const {
    for (const IOChannelRef& channel : channels_)
        if (channel->Id() == sessionId) return channel.Get();
    return nullptr;
}

// Works at three paces: the group cache purge every 10 minutes, the look at dead channels every 3
// seconds, and the full session pass every 30 seconds or sooner after a recent death. The purge
// stands before the first return, so the other two do not hold it back.
void IOMan::RefreshIOChannels(Instant now) {
    if (MoreThan(now, lastPurgeDomainGroupTime_, cGroupCachePurgePeriod)) {
        lastPurgeDomainGroupTime_ = now;
        environment_.groups->PurgeOldDomainGroupCacheEntries(now - cGroupCacheAge, now);
    }
    if (!Due(now, lastKilledChannelCheckTime_, cKilledChannelCheckPeriod)) return;
    lastKilledChannelCheckTime_ = now;

    // A channel removed at an earlier look whose writer has not ended it yet is stuck on a pipe
    // its program no longer reads: ended here, so that its threads and what waits for that
    // program go.
    for (const IOChannelRef& channel : removed_)
        channel->Kill(
            IOChannelStatus{IOChannelStatusCode::closePipeMessage, 0, channel->GetTries(), false});
    // A launched program that died in the last 120 seconds makes the session pass run at each
    // 3-second look. If it died because its user logged out, the channel then goes within seconds
    // instead of waiting up to 30.
    bool early = false;
    for (const IOChannelRef& channel : channels_) {
        if (!channel->Killed()) continue;
        // Must come before LogKillEvent, which sets the very flag tested here; the other way
        // round, the death would not be noted.
        if (!channel->GetKillEventLogged()) NoteEnded();
        LogKillEvent(*channel);
        const Instant killed = channel->GetStateChangeTime();
        // MoreThan is true for a kill time in the future, so the first test alone would miss a
        // death when the clock has gone back; the `now < killed` test catches that case, whatever
        // the reason of the kill.
        if ((!channel->GetKillReason().failedBeforeLaunch &&
             !MoreThan(now, killed, cRecentKillWindow)) ||
            now < killed)
            early = true;
    }
    if (!early && !Due(now, lastRefreshTime_, cSessionRefreshPeriod)) return;

    // Set here and again from the clock at the end, so the 30 seconds run from the end of a pass,
    // however long its starts took.
    lastRefreshTime_ = now;
    IOManSessionSource& source = *environment_.sessions;
    source.RefreshList();
    unsigned local = 0;
    unsigned remote = 0;
    source.GetLoginCounts(local, remote);
    SetLoginCounts(local, remote);
    const std::list<SessionInfo> sessions = source.GetList();
    // Returns a pointer into `sessions`, valid only while that local list lives, or null when the
    // session is gone.
    const auto SessionOf = [&](std::uint32_t id) -> const SessionInfo* {
        for (const SessionInfo& session : sessions)
            if (static_cast<std::uint32_t>(session.SessionId()) == id) return &session;
        return nullptr;
    };

    bool changed = false;
    for (auto at = channels_.begin(); at != channels_.end();) {
        IOChannel& channel = **at;
        bool remove = false;
        if (SessionOf(channel.Id()) == nullptr) {
            ClosePipeMessage(channel);
            remove = true;
        } else if (channel.Killed()) {
            // A dead channel whose session still exists is dropped after a day without a close
            // message. The loop over the sessions below then finds no channel for it and makes a
            // new one in the same pass, with a fresh set of tries.
            remove = MoreThan(now, channel.GetStateChangeTime(), cDeadChannelRemovalAge);
        } else if (channel.GetTries() != 0 &&
                   MoreThan(now, channel.GetStateChangeTime(), cTriesResetAge)) {
            // A channel that is not dead and has not changed state for an hour earns its retries
            // back, so deaths far apart do not add up to the limit.
            channel.SetTries(0);
        }
        if (!remove) {
            if (channel.ChildAppStateChanged()) changed = true;
            ++at;
            continue;
        }
        // The id is copied, and removed_ takes its own reference before the erase; otherwise the
        // erase could destroy the channel while its threads still have work to finish.
        const std::uint32_t id = channel.Id();
        environment_.groups->PurgeDomainGroupCacheEntries(-1, id);
        LogSessionRemoval(channel);
        NoteEnded();
        removed_.push_back(*at);
        at = channels_.erase(at);
        PostToMain(std::make_unique<UIActivityTrackingLogOff>(id));
        changed = true;
    }

    for (const SessionInfo& session : sessions) {
        const auto id = static_cast<std::uint32_t>(session.SessionId());
        IOChannel* channel = FindIOChannel(id);
        if (channel == nullptr) {
            channels_.emplace_back(
                new IOChannel(id, incoming_, *this, StdToUTF8Ref(session.GetUIUserName()),
                              settings_.initialSettings.vupv2Mode == 1, environment_.clock));
            TryToStartChannel(*channels_.back(), session);
            PostToMain(std::make_unique<UIActivityTrackingLogOn>(id));
            changed = true;
            continue;
        }
        if (!channel->Killed()) continue;
        const Instant killed = channel->GetStateChangeTime();
        // No child was made, so the start is repeated after each pause of more than 30 seconds,
        // without limit and without touching tries.
        if (channel->GetKillReason().failedBeforeLaunch) {
            if (!MoreThan(now, killed, cFailedStartRetryPause)) continue;
        } else {
            if (channel->GetTries() >= cFailedProcessRetries ||
                !MoreThan(now, killed, cFailedProcessRetryPause))
                continue;
            channel->SetTries(channel->GetTries() + 1);
        }
        // Needed before the start: TryToStartChannel calls Kill for a failed start only when the
        // channel is not already marked as killed.
        channel->Unkill();
        TryToStartChannel(*channel, session);
        changed = true;
    }

    // Channels that came, went or changed state can alter what each action may do, and so which
    // deadline comes first; the deadline is therefore sought after the actions are judged.
    if (changed) {
        ReexamineActions();
        FindEarliestDeadline();
    }
    lastRefreshTime_ = environment_.clock();
}

// Asks glibc to return free heap memory to the system; with another C library it does nothing.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void IOMan::NoteEnded() {
    channelEnded_ = true;
}

// False when nothing has ended since the last clean-up. A killed channel that was started again
// meanwhile no longer counts as killed, so its live threads do not hold this back.
bool IOMan::EndedChannelsSettled() const {
    // Held by the manager alone: the channel's reader and writer have ended.
    const auto alone = [](const IOChannelRef& channel) { return channel->GetRefCount() == 1; };
    return channelEnded_ && std::all_of(removed_.begin(), removed_.end(), alone) &&
           std::all_of(channels_.begin(), channels_.end(), [&](const IOChannelRef& channel) {
               return !channel->Killed() || alone(channel);
           });
}

// Actions that require a user interface are given back when no login of interest is left, remote
// logins counting only if the action takes remote consoles. The others stay and have their
// constraint worked out again.
void IOMan::ReexamineActions() {
    for (auto at = actions_.begin(); at != actions_.end();) {
        UIActionData& action = **at;
        if (action.uiRequired) {
            if (GetLoginCountOfInterest(false) == 0 &&
                (!action.remoteConsoles || GetLoginCountOfInterest(true) == 0)) {
                // Ownership leaves the list before the erase, so the action survives it and `at`
                // already points to the next one.
                std::unique_ptr<UIActionData> taken = std::move(*at);
                at = actions_.erase(at);
                ReturnAction(std::move(taken));
                continue;
            }
            ++at;
            continue;
        }
        const bool usersThere =
            GetLocalLoginCount() != 0 || (action.remoteConsoles && GetRemoteLoginCount() != 0);
        const bool shown = std::any_of(channels_.begin(), channels_.end(), [&](const auto& c) {
            return c->GetInitializationState() == 2 &&
                   IsApplicableChannel(c.Get(), action.remoteConsoles, action.endUserGroup);
        });
        // 217 needs all three: a deadline, a user logged in, and a ready channel the action
        // applies to. If the only such channel goes, the value falls back to 4, and the main
        // thread is told once, since only a difference is posted.
        const std::uint8_t constraint = action.hasDeadline && usersThere && shown ? 217 : 4;
        if (constraint != action.constraint) {
            action.constraint = constraint;
            PostToMain(std::make_unique<UIChangeActionConstraintData>(action.actionId, constraint,
                                                                      action.postActionCommand));
        }
        ++at;
    }
}

// Every path leaves a status, which is reported below for successes and failures alike. A version
// mismatch disables the channel, while a failed start kills it, which puts it under the retry
// rules of RefreshIOChannels.
void IOMan::TryToStartChannel(IOChannel& channel, const SessionInfo& session) {
    channel.Reset();
    IOChannelStatus status;
    if (!uiVersionMatches_) {
        status = IOChannelStatus{IOChannelStatusCode::versionMismatch, 0, channel.GetTries(), true};
        channel.SetDisabled();
    } else if (!SessionBaseFolderReady()) {
        // Tried again at the next start, as a start that made no child is.
        status =
            IOChannelStatus{IOChannelStatusCode::childProcessFailed, 0, channel.GetTries(), true};
        channel.Kill(status);
    } else {
        PrepareSessionFolderFor(channel, session);
        try {
            status = channel.Start(session, settings_.programLocation,
                                   StdToUTF8Ref(settings_.uiArgument),
                                   static_cast<UIEnableMode>(enableMode_));
        } catch (...) {
            // A program path the system cannot take: no child could be made.
            status = IOChannelStatus{IOChannelStatusCode::childProcessFailed, 0, channel.GetTries(),
                                     true};
        }
        // Start may have killed the channel itself; the Killed test then keeps the reason it
        // recorded instead of replacing it with this status.
        if (status.code == IOChannelStatusCode::disabled)
            channel.SetDisabled();
        else if (status.code != IOChannelStatusCode::started && !channel.Killed())
            channel.Kill(status);
    }
    if (channel.ShouldLogUIUserLogin())
        PostToMain(std::make_unique<UIUserLoginData>(
            static_cast<std::uint32_t>(status.code), status.error, status.tries,
            status.failedBeforeLaunch, session.GetUIUserName()));
}

// Runs before Start so the folder is there when the program begins. It is best effort: with no
// open base folder, no enabled interface or an unknown user it does nothing, and a failure is
// logged while the start goes ahead.
void IOMan::PrepareSessionFolderFor(const IOChannel& channel, const SessionInfo& session) {
    if (!settings_.baseFolderHeld.IsOpen() || enableMode_ == UIEnableModeNone) return;
    passwd record{};
    char buffer[4096];
    if (FindUserByName(session.GetUIUserName(), record, buffer, sizeof buffer) == nullptr) return;
    // Only root can give a folder to another user, so root passes the session user's ids; any
    // other account passes its own effective ids.
    const bool root = ::geteuid() == 0;
    try {
        settings_.baseFolderHeld.PrepareSessionFolder(channel.Id(), session.GetUIUserName(),
                                                      root ? record.pw_uid : ::geteuid(),
                                                      root ? record.pw_gid : ::getegid());
    } catch (...) {
        ITListenerLog(StdToUTF8Ref("The user interface's folder could not be made: " +
                                   UTF8ToStd(MakeDiagnosticMessage().Ref())),
                      false);
    }
}

// An empty baseFolderFailure means there is nothing to make again. Otherwise each call tries once
// more, and success clears the text so that later calls return at once.
bool IOMan::SessionBaseFolderReady() {
    if (settings_.baseFolderFailure.empty() || enableMode_ == UIEnableModeNone) return true;
    const std::string base = UTF8ToStd(settings_.baseFolder.PathRef());
    const std::string failure = TryToPrepareSessionBaseDirectory(
        base, settings_.baseFolderParentOwned, settings_.baseFolderHeld);
    if (failure.empty()) {
        settings_.baseFolderFailure.clear();
        ITListenerLog(
            StdToUTF8Ref("User interfaces start again: their folder " + base + " is made."), false);
        return true;
    }
    // Logged only when the text differs from the last failure, so the same error met at each
    // 30-second retry gives one line, not one per try.
    if (failure != settings_.baseFolderFailure) {
        settings_.baseFolderFailure = failure;
        LogSessionBaseFolderFailure();
    }
    return false;
}

void IOMan::LogSessionBaseFolderFailure() {
    ITListenerLog(StdToUTF8Ref("User interfaces do not start: their folder could not be made (" +
                               settings_.baseFolderFailure +
                               "). It is tried again at every start."),
                  false);
}

// The flag makes this report a death once, although RefreshIOChannels comes by every few seconds
// while the channel stays dead.
void IOMan::LogKillEvent(IOChannel& channel) {
    if (channel.GetKillEventLogged()) return;
    channel.SetKillEventLogged();
    const IOChannelStatus reason = channel.GetKillReason();
    PostToMain(std::make_unique<UISessionErrorData>(
        static_cast<std::uint32_t>(reason.code), reason.error, reason.tries,
        reason.failedBeforeLaunch, UTF8ToStd(channel.UserName())));
}

// Uses the same message type as a death, with all four status values zero.
void IOMan::LogSessionRemoval(IOChannel& channel) {
    PostToMain(std::make_unique<UISessionErrorData>(0, 0, 0, 0, UTF8ToStd(channel.UserName())));
}

// State 2 is ready, and channels already there are skipped, so presence queries are answered only
// by a channel that becomes ready in this call.
void IOMan::InitializeNewIOChannels() {
    for (const IOChannelRef& ref : channels_) {
        IOChannel& channel = *ref;
        if (channel.GetInitializationState() == 2) continue;
        if (channel.GetInitializationState() == 1 || channel.Killed() || channel.IsDisabled())
            InitializeIOChannel(channel);
        if (channel.GetInitializationState() != 2) continue;
        for (auto at = actions_.begin(); at != actions_.end();) {
            UIActionData& action = **at;
            if (!action.presenceQuery ||
                !IsApplicableChannel(&channel, action.remoteConsoles, action.endUserGroup)) {
                ++at;
                continue;
            }
            // Moving the query out of actions_ means the first applicable channel answers it, and
            // a second one made ready in the same loop cannot answer it again.
            std::unique_ptr<UIActionData> taken = std::move(*at);
            at = actions_.erase(at);
            taken->firstOutcome = true;
            PostToMain(std::move(taken));
        }
    }
}

// Clean-up takes place only after the messages read here have been processed. Until the channels
// settle, removed_ keeps its entries, and RefreshIOChannels goes on ending them at each look.
void IOMan::Process_IThread_To_IOMan(Instant now) {
    // Asked before the queue is taken: once the threads of the channels that ended have let go,
    // all that those sent is in it.
    const bool settled = EndedChannelsSettled();
    UIMessageList messages;
    incoming_.ReadMessages(messages);
    for (const UIMessage& message : messages) {
        if (environment_.onIncoming) environment_.onIncoming(message);
        Process_Input_Message(message, now);
    }
    if (!settled) return;
    // The last of what they made the agent take: their messages, and the channels removed.
    messages.clear();
    removed_.clear();
    channelEnded_ = false;
    // Comes last, after the messages and channels are released, so that their memory is among what
    // can be given back.
    environment_.giveBackFreedMemory();
}
