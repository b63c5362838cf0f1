// Action downloads: which files an action's script downloads, whether they are in place, on a
// relay or being fetched, and what the action manager does when a download's hash does not match.
#pragma once

#include "agent/actions/downloads/DownloadManager.h"

#include <cstdint>
#include <list>
#include <string_view>

struct ActionLogID;
class DownloadHashMismatchErrorInfo;

// Logs the files whose hash did not match, with the hashes computed, for the action; true when
// the download is to be tried again ("_ZELClient_Download_RetryHashMismatch").
bool HandleHashMismatch(const DownloadHashMismatchErrorInfo& mismatch, const ActionLogID& id);

struct ActionData;
class TestConstraint;

// An action over the download size limit waits for the limit to change: `test` records the action,
// its verdict code and the current "_ZELClient_Download_SizeLimitMB" in decimal, which the re-check
// compares with the setting then.
void SetupChangeSettingConstraint(TestConstraint& test, std::uint64_t actionId,
                                  const ActionData& data);

class ActionParameterTable;
class DownloadConfiguration;
class DownloadList;
class Site;
struct RelevantActionItem;
struct RelevantDownloadItem;

// Reads the downloads of `script` into `list`: the script's relevance is evaluated in the action
// manager's evaluation context with `parameters` and the action site, and files already in the
// action's download folder ("__Download/{site}/{id}" of the global folder, its "named" folder for
// files saved under their own names) are put in place. `hasDownloads` is set when the script has
// download or prefetch commands; `parsed` is the parser's answer. Nothing happens without
// parameters or a named site. Parser failures pass to the caller.
void BuildDownloadListFromAction(DownloadList& list, std::string_view script,
                                 ActionParameterTable* parameters, const Site* site,
                                 std::uint64_t actionId, bool& hasDownloads, bool& parsed,
                                 std::int32_t hashMode);

// The download status of the action of `data` and `item`: whether its files are in place
// (`ready`) or on a relay (`available`), its job's `status` and, for a job waiting to retry, the
// minutes until then. False when the action must not go on: its file failed the signature check
// (222 in its action state) or its job failed (or a hash mismatch is not retried). Waits leave
// their verdict in `data` (209 when the downloads cannot be fetched at all). `hashMode` is 0, 1
// for an offer a user accepted, 2 for fast hash verification.
bool ActionDownloadStatus(const ActionLogID& id, ActionData& data, RelevantActionItem* item,
                          bool& ready, bool& available, DownloadManager::Status& status,
                          std::uint32_t& retryMinutes, std::int32_t hashMode, bool preCacheStage);

// What the download status check asks of the rest of the agent; the agent installs its own
// (AgentDownloadPhaseServices).
class ActionDownloadServices {
public:
    virtual ~ActionDownloadServices() = default;

    // The installed services; throws std::logic_error when none is.
    static ActionDownloadServices& Current();
    // Null: none. The caller keeps them alive.
    static void Install(ActionDownloadServices* services);
    static bool IsInstalled();

    // Points the action manager's evaluation context at `parameters` and `site` (not owned);
    // answers what it pointed at before, which the caller puts back.
    struct ContextSlots {
        ActionParameterTable* parameters = nullptr;
        Site* site = nullptr;
    };
    virtual ContextSlots PrimeEvaluationContext(ActionParameterTable* parameters, Site* site) = 0;
    // Checks the signature of the content file of the message at `index` for its downloads;
    // false or the crypto layer's error when it fails.
    virtual bool VerifyActionSignature(std::uint32_t index) = 0;
    // This computer is the preferred relay.
    virtual bool IsPreferredRelay() = 0;
    // The registration server accepts dynamic downloads.
    virtual bool DynamicDownloadsCompatible() = 0;
    // Whether the relay (or a peer) holds the action's downloads, as the pending list paces the
    // question; `configuration` learns where they come from.
    virtual bool DownloadsAvailable(std::uint64_t actionId, DownloadConfiguration& configuration,
                                    const std::list<RelevantDownloadItem>& items) = 0;
};
