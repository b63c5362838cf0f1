// When the service loop looks at every folder of the agent's storage again: a descriptor held on
// the data folder tells, with one fstat, that the folder was removed (a removed folder has no
// links left), so that a removal is seen in the next pass; the other folders are looked at once
// a minute, and after a pass in which a step failed, which a folder that is gone may have caused.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"

#include <chrono>
#include <functional>
#include <string>

class FolderRemovalWatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long the folders go unchecked while the data folder stays and no step fails.
    static constexpr std::chrono::seconds cCheckInterval{60};

    // Watches the folder at `path`; `clock` (the steady clock by default) times the checks.
    explicit FolderRemovalWatch(Clock clock = {});

    // Whether every folder must be looked at now: no folder was watched yet, the watched one was
    // removed or cannot be looked at, a step of the previous pass failed (`afterFailure`), or the
    // last check is a minute old.
    bool CheckDue(bool afterFailure) const;
    // Every folder was looked at (and made again where gone): the watch starts anew on the data
    // folder at `path` as it is now; when nothing can be opened there, the next pass checks again.
    void Checked(const std::string& path);

private:
    Clock clock_;
    UnixPlatform::OwnedDescriptor folder_;
    std::chrono::steady_clock::time_point lastCheck_{};
};
