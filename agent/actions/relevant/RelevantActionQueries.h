// What the rest of the agent asks of the relevant-action list with the advice list beside it:
// whether an action is relevant (listed itself, or a sub-action of a listed group), and the
// start-up removal of pre-cached downloads that no relevant action needs any more.
#pragma once

#include "agent/actions/relevant/RelevantActionList.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>

class AdviceList;

// True when the list holds the action, or when the action is a relevant sub-action of an action
// site's group whose leader the list holds.
bool IsRelevantAction(const RelevantActionList& list, AdviceList& advice, std::uint64_t actionId);

// Each entry in each folder of `root` is deleted (only below the data folder) unless pre-caching
// is on and the entry's name is the decimal id of an action `isRelevant` answers true for. Plain
// files directly in `root` stay, a link in `root` is not followed, an entry that cannot be
// deleted is left for the next start; a missing root is nothing to do.
void PurgeNonRelevantPreCacheDownloads(const FileLocation& root, bool preCacheEnabled,
                                       const std::function<bool(std::uint64_t)>& isRelevant);
