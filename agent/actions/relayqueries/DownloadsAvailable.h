// Where an action's files come from and whether they may be fetched now: every file directly
// from its own URL, from the relay's folder once the relay holds them all (mirror), or from the
// relay after direct attempts failed (recovery). The decision is written into the action's
// download configuration. The relay is asked with one GET of "{relay}/{action id}/0", whose
// one-byte body means that it holds every file. Main thread only, one request at a time.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>
#include <list>

// Decides the sources of the action's downloads in `configuration`; true when they may start.
// A relay without space in its active downloads folder sets `status` to RelayNoSpace.
bool DownloadsAvailable(std::uint64_t actionId, DownloadConfiguration& configuration,
                        const std::list<RelevantDownloadItem>& items,
                        DownloadManager::Status& status);
// Whether the relay at `relayUrl` holds every file of the action. A hung socket stops the agent.
bool DownloadsAvailable(std::uint64_t actionId, const URL& relayUrl,
                        DownloadManager::Status& status);
// One way of asking the relay whether it holds an action's files, for the choice of sources.
class RelayDownloadsCheck {
public:
    virtual ~RelayDownloadsCheck() = default;
    // Where the relay is asked; empty when it cannot be asked.
    virtual URL RequestUrl() = 0;
    // Where the files are fetched from once the relay holds them.
    virtual URL FileUrl() = 0;
    // Whether the relay asked at `requestUrl` holds the files.
    virtual bool Holds(const URL& requestUrl) = 0;
};
// The choice of sources around `check`: direct, mirror, recovery or direct on failure; true when
// the downloads may start with the sources now set in `configuration`.
bool ChooseDownloadSources(std::uint64_t actionId, DownloadConfiguration& configuration,
                           const std::list<RelevantDownloadItem>& items,
                           RelayDownloadsCheck& check);
// The connected address may download directly (noted in the configuration) and every file of
// the non-empty list may be fetched from its own URL.
bool AllUrlCanDownloadDirect(std::uint64_t actionId, DownloadConfiguration& configuration,
                             const std::list<RelevantDownloadItem>& items);
