// The peer side of the downloads-available check: an action's files registered with the peer
// cache as file requests, the test whether its relevant files changed, and the check that ends
// its peer phase. The action manager calls them on the main thread.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"

#include <cstdint>
#include <list>

// True when the action's peer phase is over: its job status then says whether the files come
// from peers (JobPeerDownload) or the usual way (JobUpstreamDownload). The first check of an
// action registers its files and answers false. `config` is not used.
bool PeerDownloadsAvailable(std::uint64_t actionId, DownloadConfiguration& config,
                            const std::list<RelevantDownloadItem>& items,
                            VornhiveDownloadCache& cache = VornhiveDownloadCache::The());
// Asks the peers for each file with a digest (the others are counted); true when one was asked.
bool AddRelevantFilesToDownload(std::uint64_t actionId,
                                const std::list<RelevantDownloadItem>& items,
                                VornhiveDownloadCache& cache = VornhiveDownloadCache::The());
// The items differ from the files the cache knows for the action. Items that share a digest
// count as one file, as the cache keeps them.
bool RelevantFilesToDownloadChanged(std::uint64_t actionId,
                                    const std::list<RelevantDownloadItem>& items,
                                    VornhiveDownloadCache& cache = VornhiveDownloadCache::The());
