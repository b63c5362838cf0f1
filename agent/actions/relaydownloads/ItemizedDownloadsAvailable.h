// The item-by-item downloads-available check: one download request to the relay names every
// file of the action by ordinal or digest, and the relay answers for each. The outer form also
// chooses where the job fetches from (the relay's files, the files' own sources, or both with
// the relay kept for recovery). Main thread only.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "foundation/formats/url/URL.h"

#include <list>

// True when the action may start with the sources now set in `config`; the relay is asked only
// where they need it.
bool ItemizedDownloadsAvailable(unsigned long long actionId, DownloadConfiguration& config,
                                std::list<RelevantDownloadItem>& items,
                                DownloadManager::Status& status);
// True when the relay at `url` holds every item: each has an available answer that names it (by
// ordinal, or by digest for an item without one). On false `items` keeps only the items not
// held. An answer of no space in the relay's active downloads sets `status` to RelayNoSpace.
// Throws NotADownloadRequestTarget for an item with neither ordinal nor digest, StopRequest when
// the agent stops during the exchange, and the reading errors of a bad answer.
bool ItemizedDownloadsAvailable(const unsigned long long actionId, const URL& url,
                                std::list<RelevantDownloadItem>& items,
                                DownloadManager::Status& status);
