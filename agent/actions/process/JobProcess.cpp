// JobProcessIsRunning: a walk of the process file system's numbered folders, comparing the
// session id of each process that has not ended.
#include "agent/actions/process/JobProcess.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/system/UnixProcFileSystem.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <dirent.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// Owns an open directory listing.
class DirectoryListing {
public:
    explicit DirectoryListing(const std::string& path) : directory(::opendir(path.c_str())) {}
    ~DirectoryListing() {
        if (directory != nullptr) ::closedir(directory);
    }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool IsOpen() const { return directory != nullptr; }
    // The next entry's name, or null at the end of the listing or on a read error.
    const char* Next() {
        const dirent* entry = ::readdir(directory);
        return entry != nullptr ? entry->d_name : nullptr;
    }

private:
    DIR* directory;
};

// A process that has ended but was not reaped yet (a zombie, or one being torn down) runs no
// more: where the agent is not the first process of its process namespace, nobody may reap it.
bool HasEnded(char state) {
    return state == 'Z' || state == 'X' || state == 'x';
}

} // namespace

bool JobProcessIsRunning(std::int32_t sessionId) {
    DirectoryListing listing(UnixPlatform::ProcFileSystemRoot());
    if (!listing.IsOpen()) return false;
    while (const char* name = listing.Next()) {
        std::uint32_t pid = 0;
        if (TryReadAsciiDecimalNumeral(ConstData(name, std::strlen(name)), pid) !=
                ReadNumeralResult::Success ||
            pid == 0)
            continue;
        const std::optional<UnixPlatform::ProcessStatusRecord> record =
            UnixPlatform::ReadProcessStatus(pid);
        if (!record || HasEnded(record->state)) continue;
        if (record->session >= 0 && record->session == sessionId) return true;
    }
    return false;
}
