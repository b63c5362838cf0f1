// A new user interface's start-up messages: the support files of the cache with its settings,
// then the offers, action requests, progress, scripts and quiet period on show, then the current
// messages. A channel that will show nothing (killed or disabled) only fixes the deadlines of the
// requests meant for it, so that they do not wait for a user interface forever.
#include "agent/ui/manager/IOMan.h"

#include "agent/ui/manager/IOManDetail.h"
#include "foundation/core/textview/StdTextViews.h"

#include <filesystem>
#include <system_error>

void ClosePipeMessage(IOChannel& channel);

namespace {

using namespace IOManDetail;

namespace fs = std::filesystem;

// The files of the cache that go to a new program: those directly in it, and those directly in
// each of its subfolders with that folder's name. Nothing deeper is sent.
void CollectSupportFiles(const FileLocation& cache, SupportFileSet& files,
                         SupportFileInFolderSet& filesInFolders) {
    const fs::path root(cache.LibPath().begin());
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        const FileName fileName(StdToUTF8Ref(name));
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            for (const fs::directory_entry& inner : fs::directory_iterator(entry.path(), error)) {
                if (!inner.is_regular_file(error)) continue;
                const std::string innerName = inner.path().filename().string();
                const FileName innerFileName(StdToUTF8Ref(innerName));
                if (!IOMan::ShouldSendToClient(innerFileName)) continue;
                filesInFolders.emplace(
                    cache.Child(StdToUTF8Ref(name)).Child(StdToUTF8Ref(innerName)), fileName);
            }
            continue;
        }
        if (entry.is_regular_file(error) && IOMan::ShouldSendToClient(fileName))
            files.insert(cache.Child(StdToUTF8Ref(name)));
    }
}

} // namespace

void IOMan::FixDeadline(UIActionData& action) {
    if (!action.deadline) {
        action.deadline =
            TimeObject(environment_.clock() + TimeInterval::Second() * action.defaultDeadlineDelay,
                       TimeZone::Local());
        PostToMain(std::make_unique<UISetRunAtTimeData>(*action.deadline, action.actionId));
    }
    if (Instant(*action.deadline) < earliestDeadline_)
        earliestDeadline_ = Instant(*action.deadline);
}

void IOMan::InitializeIOChannel(IOChannel& channel) {
    if (channel.Killed() || channel.IsDisabled()) {
        if (channel.IsStarted()) return;
        for (const auto& action : actions_)
            if (!action->presenceQuery &&
                IsApplicableChannel(&channel, action->remoteConsoles, action->endUserGroup))
                FixDeadline(*action);
        channel.SetInitialized();
        ResendCurrentMessages(channel);
        return;
    }
    try {
        SendEverythingOnShow(channel);
    } catch (...) {
        // The channel dies with status 24 and is treated as one that died after its launch.
        ClosePipeMessage(channel);
        return;
    }
    channel.SetInitialized();
    ResendCurrentMessages(channel);
}

void IOMan::SendEverythingOnShow(IOChannel& channel) {
    SupportFileSet files;
    SupportFileInFolderSet filesInFolders;
    CollectSupportFiles(settings_.cacheFolder, files, filesInFolders);
    const std::string sessionName =
        std::to_string(channel.Id()) + "_" + UTF8ToStd(channel.UserName());
    const InitializationInfo info(files, filesInFolders, settings_.baseFolder,
                                  StdToUTF8Ref(sessionName), settings_.initialSettings);
    for (const FileName& leftOut : info.LeftOutSupportFiles())
        ITListenerLog(StdToUTF8Ref("The support file '" + UTF8ToStd(leftOut.NameURef()) +
                                   "' is too large for the user interface and was not sent."),
                      false);
    WriteXMLToChannel(&channel, info);

    const std::string user = UTF8ToStd(channel.UserName());
    for (const auto& offer : offers_) {
        if (!IsApplicableChannel(&channel, offer->remoteConsoles, offer->endUserGroup)) continue;
        bool newForUser = false;
        bool hidden = false;
        GetOfferInfo(offer->offerId, user, newForUser, hidden);
        WriteXMLToChannel(&channel, MakeOfferNotification(*offer, newForUser, hidden));
    }
    for (const auto& action : actions_) {
        if (action->presenceQuery ||
            !IsApplicableChannel(&channel, action->remoteConsoles, action->endUserGroup))
            continue;
        FixDeadline(*action);
        WriteXMLToChannel(&channel, MakeActionRequest(*action, *action->deadline));
        action->constraint = cConstraintShown;
        PostToMain(std::make_unique<UIChangeActionConstraintData>(
            action->actionId, cConstraintShown, action->postActionCommand));
    }
    for (const auto& progress : progress_)
        WriteXMLToChannel(&channel,
                          ProgressNotification(ProgressID(progress->actionId, progress->count),
                                               progress->offer, StatusOf(*progress)));
    for (const auto& script : actionScripts_)
        if (IsApplicableChannel(&channel, script->remoteConsoles, script->endUserGroup))
            WriteXMLToChannel(&channel, ActionScript{script->actionId, Text(script->scriptType),
                                                     Text(script->script)});
    if (quietMode_)
        WriteXMLToChannel(&channel, QuietModeStart{TimeObject(quietMode_->start, TimeZone()),
                                                   TimeObject(quietMode_->end, TimeZone())});
}

void IOMan::ResendCurrentMessages(IOChannel& channel) {
    if (channel.GetInitializationState() != 2 || channel.Killed() || channel.IsDisabled()) return;
    const Instant now = environment_.clock();
    for (auto at = messages_.begin(); at != messages_.end();) {
        if (at->second.Expired(now)) {
            at = messages_.erase(at);
            continue;
        }
        if (IsApplicableChannel(&channel, at->second.allowRemote, at->second.group))
            WriteXMLToChannel(&channel, at->second.request);
        ++at;
    }
}
