// ActionEvaluation: whether an action, or a multi-action group and which of its sub-actions, may
// run now. A refusal is a false answer with its reason in the action data (constraint code and
// constrained flag) and, when an item is given, in the item's cached condition, so that the
// action is evaluated again only when something it depends on changed. Main thread only.
//
// The download, prefetch and distribution steps are reached through EvaluationDownloads(), so
// that the evaluation does not depend on how the download side is built and a test can put a
// recording double in its place.
#pragma once

#include "foundation/text/streams/Range.h"

#include <cstdint>
#include <string>

struct ActionData;
struct ActionLogID;
class ActionGroupHeaderSet;
class ActionParameterTable;
class GroupActivationConstraint;
class MessageLocation;
class NotationReference;
struct RelevantActionItem;

// The download side as the evaluations reach it.
class EvaluationDownloadServices {
public:
    virtual ~EvaluationDownloadServices() = default;
    // The distribution period and the download check of the action: true when its downloads are
    // in place (or it has none) and its distribution delay has passed. The download exceptions
    // pass to the caller when the action must fail.
    virtual bool ProcessDistributionPeriodAndDownloads(std::uint32_t distributionPeriod,
                                                       ActionData& data,
                                                       NotationReference& notation,
                                                       const ActionLogID& id,
                                                       RelevantActionItem* item, bool prefetch,
                                                       bool continueWhenDiskLimited) = 0;
    // The prefetch of the action's downloads: true when the action may go on.
    virtual bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation& location,
                                         ActionData& data, RelevantActionItem* item,
                                         Range<std::uint64_t>& body,
                                         std::uint32_t distributionPeriod, bool prefetch,
                                         bool continueWhenDiskLimited) = 0;
    // The prefetch of the downloads of a group's sub-actions: true when the group may go on.
    virtual bool ProcessGroupDownloadPrefetch(std::uint32_t groupIndex, std::uint32_t& subIndexOut,
                                              const MessageLocation& leader,
                                              RelevantActionItem* item, ActionData& data,
                                              std::uint32_t distributionPeriod, bool prefetch,
                                              bool continueWhenDiskLimited) = 0;
    // Decrypts the secure parameters of `table` with the agent's file transform of the item's
    // content file; ActionParameterDecryptionFailure when it cannot.
    virtual void DecryptSecureParameters(RelevantActionItem& item, const MessageLocation& location,
                                         ActionParameterTable& table) = 0;
    // Whether the peer-sharing cache is active, and registering an action's download list with
    // it (source disposition 1).
    virtual bool IsPeerClientActive() = 0;
    virtual void AddListToPeerCache(const std::string& siteName, std::uint64_t actionId,
                                    const ActionData& data) = 0;
};

// The installed download side (the agent's own until one is installed), and putting one in place
// (null: back to the agent's own). The caller keeps it alive while it is installed.
EvaluationDownloadServices& EvaluationDownloads();
void InstallEvaluationDownloads(EvaluationDownloadServices* services);

// Whether the ordinary action at advice index `index` (message `location`) may go on now: to be
// offered, prompted or run. `headers` are its group headers when it has them (null otherwise);
// `restartPhase`: it has run and only its restart remains (most checks are skipped);
// `offerPending`: it is an offer the user has not accepted yet; `prefetch`: this is the prefetch
// pass of its downloads. A pending offer that may be presented answers true with code 0 and the
// constrained flag set. When an exception passes, the verdict is put back as it was on entry and
// the action leaves the download-pending list.
bool EvaluateActionState(std::uint32_t index, MessageLocation& location,
                         ActionGroupHeaderSet* headers, ActionData& data, bool restartPhase,
                         RelevantActionItem* item, bool offerPending, bool prefetch,
                         bool continueWhenDiskLimited);

// Whether the multi-action group led by the entry at `index` may go on, and with which
// sub-action: `subActionNumber` (in/out) the sub-action the evaluation is at, `subActionIndex`
// and `subActionId` the one looked at (the one to run on true), `groupComplete` set when none is
// left, `firstRun` when the group has not started, `title` the running sub-action's title. True
// also for an offer to present and in the restart phase.
bool EvaluateMultiActionState(std::uint32_t index, MessageLocation& location,
                              ActionGroupHeaderSet& headers, ActionData& data, bool restartPhase,
                              std::uint16_t& subActionNumber, bool& groupComplete, bool& firstRun,
                              std::uint32_t& subActionIndex, std::uint64_t& subActionId,
                              RelevantActionItem* item, bool offerPending, bool prefetch,
                              bool continueWhenDiskLimited, std::string& title);

// Whether the sub-action at `subIndex` of the group at `groupIndex` may run now; its values are
// carried into the group's `data`. When false, `goOn` tells whether the group may pass over it
// and `skipped` whether it was passed over for its activation constraint (then added to
// `constraint` when given). A sub-action that cannot be parsed, whose origin is not a number or
// whose content type a sub-action may not have raises ActionSyntaxError "Non-specific syntax
// error.".
bool EvaluateSubActionState(bool firstRun, std::uint32_t subIndex, std::uint32_t groupIndex,
                            MessageLocation& sub, ActionData& data, bool& goOn, bool& skipped,
                            std::uint32_t distributionPeriod, ActionGroupHeaderSet& headers,
                            GroupActivationConstraint* constraint, RelevantActionItem* item,
                            std::string& title, bool continueWhenDiskLimited);
