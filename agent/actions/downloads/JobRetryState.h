// JobRetryState: the record "retry" of a download job's folder, which remembers the job's counted
// failures across job threads and agent restarts, and the doubling pause before the next try.
// The file is 16 bytes, four unsigned 32-bit values most significant byte first: the version
// (20), the retry count, the minute of the last counted failure (minutes since 1970) and the
// count saved when direct recovery granted a second series of retries.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>

class DownloadFolderEntries;

class JobRetryState {
public:
    static constexpr const char* cRetry = "retry";
    static constexpr std::uint32_t currentVersion = 20;
    // The current time in whole minutes since 1970.
    using Clock = std::function<std::uint32_t()>;

    // Binds the record to `jobFolder` (kept by reference); reads nothing.
    explicit JobRetryState(const FileLocation& jobFolder);

    // Reads the four values; false (and 20, 0, 0, 0) for a missing, short or unreadable record.
    bool ReadRetryData();
    // Writes the record; errors are swallowed.
    void WriteRetryData();
    // Makes sure no record is there; file errors propagate.
    void DeleteRetryState();
    // The same relative to `jobFolder`, the job folder held open: nothing is walked.
    void DeleteRetryState(const DownloadFolderEntries& jobFolder);
    // Whether the pause after the last counted failure is over. The pause is `interval` doubled
    // for every count after the first, at most `largest`; it goes to `wait`, which is left alone
    // when there is no record (then the answer is true).
    bool TimeToRetry(std::uint32_t interval, std::uint32_t largest, std::uint32_t& wait);

    // The current time in minutes, as the agent's clock gives it (tests set another).
    static std::uint32_t NowMinutes();
    static void SetClock(Clock clock);

    std::uint32_t version = currentVersion;
    std::uint32_t retryCount = 0;
    std::uint32_t lastFailureMinute = 0;
    std::uint32_t countBeforeRecovery = 0;

private:
    FileLocation Location() const;

    const FileLocation& jobFolder_;
};
