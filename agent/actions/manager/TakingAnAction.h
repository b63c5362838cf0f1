// TakingAnAction: what ActionManager::TakeAction reaches beyond the manager's own records, as one
// seam the agent installs at start-up: the evaluation of an action and of a multi-action group,
// the check of an action file's signature, whether a console user is there, the site's download
// folder, the user-interface queue, the clock and the making of the running action. Tests put a
// double in its place. Main thread only.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/script/ActionShellParser.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/mime/MIMEType.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

struct ActionData;
class ActionGroupHeaderSet;
class ActionParameterTable;
class ActiveAction;
class EvaluationContext;
class MessageLocation;
struct RelevantActionItem;
class Site;
class UIData;

// A prefetch plug-in was interrupted while it worked for the action's downloads.
class PluginInterruptedError : public std::exception {};

// What an evaluation of the action at `index` is given; `data` is filled by it and its
// constraint code and flag are the verdict.
struct TakeEvaluation {
    std::uint32_t index;
    MessageLocation& location;
    ActionGroupHeaderSet* headers;
    ActionData& data;
    bool restartPhase;
    RelevantActionItem* item;
    bool offerPending;
    bool prefetch;
    bool continueWhenDiskLimited;
};

// What the evaluation of a multi-action group decided beyond yes or no.
struct GroupOutcome {
    // A sub-action is to run: its advice index and id.
    bool runsSubAction = false;
    std::uint32_t subIndex = 0;
    std::uint64_t subId = 0;
    // The group has nothing left to run; on its first run no sub-action ran at all.
    bool complete = false;
    bool firstRun = false;
};

// The running action TakeAction asks for.
struct RunningActionRequest {
    std::uint64_t actionId = 0;
    std::uint32_t adviceIndex = 0;
    std::string script;
    MIMEType scriptType{MIMEType::unrecognisedMajor};
    Site* site = nullptr;
    std::uint64_t originId = 0;
    // Passes to the running action.
    ActionParameterTable* parameters = nullptr;
    ActionShellParser::CommandType restartType = 0;
    bool restartHasDelay = false;
    unsigned long restartDelay = 0;
    EvaluationContext* evaluationContext = nullptr;
    DownloadConfiguration downloadConfiguration;
    DownloadList downloadList;
};

// The prefetch stage's settings: whether actions that ask for it fetch their downloads ahead,
// and whether they go on when the stage's disk limit is reached.
struct PrefetchStageSettings {
    bool enabled = false;
    bool continueWhenDiskLimited = false;
};

class TakeActionServices {
public:
    virtual ~TakeActionServices() = default;

    // Whether the ordinary action may go on now (to be offered, prompted or run).
    virtual bool EvaluateAction(TakeEvaluation& evaluation) = 0;
    // Whether the group may go on now, and which sub-action runs.
    virtual bool EvaluateGroup(TakeEvaluation& evaluation, GroupOutcome& outcome) = 0;
    // The content file of `location` is signed by a key the site's masthead trusts.
    virtual bool ActionFileSignatureValid(const MessageLocation& location) = 0;
    // A console user with a user-interface process is logged in, locally or remotely.
    virtual bool ConsoleUserPresent() = 0;
    // The site's actions may only run what the locked-site filter lets through.
    virtual bool IsLockedSite(const Site& site) = 0;
    // Empties the site's download folder; false when it cannot.
    virtual bool EmptyDownloadFolder(const Site& site) = 0;
    // Moves the action's finished downloads into the site's download folder; false on failure,
    // after which the action's download jobs are cancelled.
    virtual bool MoveDownloads(std::uint64_t actionId, const Site& site) = 0;
    virtual void CancelDownloads(std::uint64_t actionId, const Site& site) = 0;
    // Makes the folder exist for content types other than the action language.
    virtual void EnsureDownloadFolder(const Site& site) = 0;
    virtual PrefetchStageSettings PrefetchStage() = 0;
    // Hands the action's downloads to the peer cache, copied from where they were fetched.
    virtual void ShareDownloadsWithPeers(std::uint64_t actionId, const Site& site,
                                         const DownloadList& downloads) = 0;
    // Queues `item` toward the user-interface processes.
    virtual void SendToUI(std::unique_ptr<UIData> item) = 0;
    virtual Instant Now() = 0;
    // The running action for `request`; a failure to start passes to the caller.
    virtual std::unique_ptr<ActiveAction> StartAction(RunningActionRequest& request) = 0;
    // Evaluation switches to normal mode while an action runs; the evaluation manager is told
    // that an action is being processed.
    virtual void GoNormal() = 0;
    virtual void ProcessingAction() = 0;
    // Changed sites are written out.
    virtual void SaveChangedSites() = 0;

    // The installed services; TakeAction throws std::logic_error while none is.
    static TakeActionServices& Current();
    static void Install(TakeActionServices* services);
    static bool IsInstalled();
};
