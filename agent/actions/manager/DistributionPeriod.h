// The temporal distribution of actions: an action with a distribution period waits a random part
// of it before it may run, so that not every agent starts it at once.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "agent/actions/manager/ActionLog.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <string>
#include <string_view>

class ActionState;

// The delay, in seconds, that the random number `random` draws from a distribution period of
// `periodMinutes` minutes: random × 60 × period / 4294967295, rounded down, which lies in
// [0, 60 × period] for every input.
std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random);

// Starts the action's distribution: its distribution time becomes `now` plus the delay drawn,
// and the action log says "Action temporal distribution - delay for {n} seconds.". Returns the
// delay. The caller writes the notation back.
std::uint64_t StartDistribution(std::uint32_t periodMinutes, std::uint32_t random, Instant now,
                                ActionState& state, const ActionLogID& id);

struct ActionData;
class TestConstraint;
struct RelevantActionItem;

// The action at advice index `index` has a script whose bytes are not valid in its content's
// character set: it leaves the download-pending list, is constrained with code 237 (recorded in
// the item's cached condition when an item is given) and the action log says so.
void SetTranscodeConstraint(ActionData& data, std::uint32_t index, RelevantActionItem* item);

// The relevance text that holds once ten minutes have passed since `at` (shown in local time).
std::string TenMinutesAfter(Instant at);

// Records in `test` that the action waits ten minutes from `now` with the verdict of `data`
// (its code, its site text as subject), and clears the failure of the action's download job, so
// that the job is asked afresh when the wait is over.
void SetupTimedConstraint(TestConstraint& test, std::uint64_t actionId, const ActionData& data,
                          Instant now);

// The download check of an action as the distribution step sees it: what the check answered, and
// whether the files are ready or available (from the relay or a peer). The downloads are
// pending when the item has downloads and neither is set.
struct DownloadCheck {
    bool passed = false;
    bool ready = false;
    bool available = false;
    DownloadManager::Status status = DownloadManager::ReadyForRequest;
};

// What the distribution step leaves to its caller.
enum class DistributionOutcome {
    // The action waits: the verdict is in the action data (or a delay was just drawn).
    wait,
    // The downloads are to be handled by their status.
    downloadPhase,
};

// The action, its item and the world the distribution step reads.
struct DistributionContext {
    std::uint32_t periodMinutes = 0;
    ActionLogID id;
    // The apparent server date.
    Instant now;
    // Draws the random number of a new delay.
    std::function<std::uint32_t()> random;
    // Runs the action's download check.
    std::function<DownloadCheck()> check;
    // The item's cached condition (null without an item) and whether the item has downloads.
    TestConstraint* constraint = nullptr;
    bool hasItem = false;
    bool itemHasDownloads = false;
    // The message is an offer not yet accepted while the offer manager is in its version-3 mode.
    bool offerAwaitingAcceptance = false;
    // _ZELClient_Download_RetryHashMismatch.
    bool retryHashMismatch = true;
    // What a job request carries: the hash mode (0 normal, 1 an accepted offer, 2 fast hash
    // verification), whether this is the pre-cache stage, and the sub-actions already pre-cached.
    std::int32_t hashMode = 0;
    bool prefetch = false;
    std::list<std::uint64_t> preCachedIds;
    // The item's downloads still to fetch, as the check left them.
    std::list<RelevantDownloadItem> itemDownloads;
};

// The temporal distribution of an action and, without a period, whether its downloads let it go
// on. With a period the first check that passes with nothing pending draws the delay and starts
// the distribution; before its time the action waits with code 208; when the time has come and
// the downloads are still pending, the distribution time is cleared (a new delay is drawn next
// time) and the action waits with code 208. Without a period, an action whose job is busy,
// failed, unknown or mismatched (and not retried) and whose files are neither ready nor
// available waits with code 209. The caller writes the notation back when `state` changed.
DistributionOutcome DistributeAction(const DistributionContext& context, ActionState& state,
                                     ActionData& data, DownloadCheck& result);

// After a pre-cache pass that may have dropped files for lack of disk: every sub-action of the
// group at `groupIndex` whose download folder (under the site folder `siteName`, none when empty)
// holds the "removed" marker gets the action-log line "Removed pre-cached files due to setting."
// and loses the marker. A sub-action that cannot be handled does not stop the walk.
void LogRemovedFiles(std::uint32_t groupIndex, const std::string& siteName);

class DownloadList;

// Why an action fails for its downloads.
class DownloadJobHashMismatch : public std::exception {};
class DownloadJobFailed : public std::exception {};
class DownloadConfigurationError : public std::exception {};

// The download manager, the download-pending list and the user interface as the download phase
// reaches them.
class DownloadPhaseServices {
public:
    virtual ~DownloadPhaseServices() = default;

    // The installed services; throws std::logic_error when none is.
    static DownloadPhaseServices& Current();
    // Null: none. The caller keeps them alive.
    static void Install(DownloadPhaseServices* services);
    static bool IsInstalled();

    virtual void ClearFailure(std::uint64_t actionId, const std::string& siteName) = 0;
    virtual void Cancel(std::uint64_t actionId, const std::string& siteName) = 0;
    // The action waits in the download-pending list for `items`, its downloads still to fetch.
    virtual void AddToPendingList(std::uint64_t actionId, const TimeInterval& retry,
                                  const std::list<RelevantDownloadItem>& items,
                                  DownloadManager::Status status) = 0;
    // Hands the current download settings to the job thread.
    virtual void ApplyJobSettings() = 0;
    // Requests the action's job with the download settings and disk budget of the moment; any
    // failure while it is prepared or asked is a DownloadJobFailed.
    virtual DownloadManager::Status RequestJob(std::uint64_t actionId, ActionData& data,
                                               std::int32_t hashMode, bool prefetch,
                                               const std::list<std::uint64_t>& preCachedIds) = 0;
    // Tells the user interface that the action's downloads start.
    virtual void AnnounceDownload(std::uint64_t actionId) = 0;
    virtual void DebugMessage(std::uint64_t actionId, std::string_view text) = 0;
};

// The download phase of an action whose check answered `result`: true when its files are in
// place. Waits set the verdict in `data` (and the cached condition); a job that must fail raises
// DownloadJobHashMismatch, DownloadJobFailed or DownloadConfigurationError after cancelling it.
bool ProcessDownloadPhase(const DistributionContext& context, const DownloadCheck& result,
                          std::uint32_t retryMinutes, bool continueWhenDiskLimited,
                          ActionData& data, const DownloadList& downloads,
                          DownloadPhaseServices& services);

class MessageLocation;
class NotationReference;
class STDFileTransform;
template <class T>
struct Range;

// The clock and the draws of the distribution step; the agent installs its own (the apparent
// server date, the secure random source).
class DistributionServices {
public:
    virtual ~DistributionServices() = default;

    // The installed services; throws std::logic_error when none is.
    static DistributionServices& Current();
    // Null: none. The caller keeps them alive.
    static void Install(DistributionServices* services);
    static bool IsInstalled();

    virtual Instant ApparentServerDate() = 0;
    virtual std::uint32_t Random32() = 0;
    // The self-service offer manager is in its version-3 mode.
    virtual bool OfferModeV3() = 0;
};

// The distribution and download check of the action of `data` whose notation `notation` holds:
// true when its downloads are in place (or it has none) and its distribution delay has passed.
// With a period (minutes) the first check that passes draws the delay; the action waits with 208
// until then. Otherwise waits set their verdict in `data` and in the item's cached condition.
// Raises DownloadJobHashMismatch, DownloadJobFailed or DownloadConfigurationError when the action
// must fail for its downloads.
bool ProcessDistributionPeriodAndDownloads(std::uint32_t distributionPeriod, ActionData& data,
                                           NotationReference& notation, const ActionLogID& id,
                                           RelevantActionItem* item, bool prefetch,
                                           bool continueWhenDiskLimited);

// Reads the script of the action at advice index `index` (at `body` in its content file, after
// the part's body begin) as UTF-8, decrypts its secure parameters and runs the distribution and
// download check in the evaluation context of its site. A script of another type passes at once;
// no site gives 202, an origin text that is not a number 201, bytes that do not transcode 237. A
// content file that cannot be read raises MessageFileError.
bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation& location, ActionData& data,
                             RelevantActionItem* item, Range<std::uint64_t>& body,
                             std::uint32_t distributionPeriod, bool prefetch,
                             bool continueWhenDiskLimited);

// The download prefetch of each relevant sub-action of the group at `groupIndex`, from the item's
// resume point on, reusing `data` for each; `subIndexOut` is one past the advice index of the last
// sub-action looked at. False at the first sub-action that may not go on (the walk resumes there
// next time), and once after a walk that started in the middle reaches the end.
bool ProcessGroupDownloadPrefetch(std::uint32_t groupIndex, std::uint32_t& subIndexOut,
                                  const MessageLocation& leader, RelevantActionItem* item,
                                  ActionData& data, std::uint32_t distributionPeriod, bool prefetch,
                                  bool continueWhenDiskLimited);

// The file transform of the action's content file, decrypted with the agent's key from the site's
// file list; looked up once per item. Raises ActionParameterDecryptionFailure.
const STDFileTransform& GetAgentTransform(RelevantActionItem& item,
                                          const MessageLocation& location);
