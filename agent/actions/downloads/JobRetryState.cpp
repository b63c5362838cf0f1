// The retry record of a download job and the pause before its next try.
#include "agent/actions/downloads/JobRetryState.h"

#include "agent/actions/downloads/DownloadFolderEntries.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <unistd.h>

#include <chrono>
#include <mutex>

namespace {

std::mutex& ClockLock() {
    static std::mutex lock;
    return lock;
}

JobRetryState::Clock& TheClock() {
    static JobRetryState::Clock clock;
    return clock;
}

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

void PutBigEndian(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

} // namespace

JobRetryState::JobRetryState(const FileLocation& jobFolder) : jobFolder_(jobFolder) {}

FileLocation JobRetryState::Location() const {
    return jobFolder_.Child(U8("retry"));
}

std::uint32_t JobRetryState::NowMinutes() {
    {
        std::lock_guard<std::mutex> hold(ClockLock());
        if (TheClock()) return TheClock()();
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(micros) / 60000000u);
}

void JobRetryState::SetClock(Clock clock) {
    std::lock_guard<std::mutex> hold(ClockLock());
    TheClock() = std::move(clock);
}

bool JobRetryState::ReadRetryData() {
    version = currentVersion;
    retryCount = lastFailureMinute = countBeforeRecovery = 0;
    std::uint8_t bytes[16];
    try {
        UnixPlatform::FileReadingPath path(Location(), false);
        std::size_t done = 0;
        while (done < sizeof bytes) {
            const ssize_t count = ::pread(path.Descriptor(), bytes + done, sizeof bytes - done,
                                          static_cast<off_t>(done));
            if (count <= 0) return false;
            done += static_cast<std::size_t>(count);
        }
    } catch (...) {
        return false;
    }
    version = BigEndian(bytes);
    retryCount = BigEndian(bytes + 4);
    lastFailureMinute = BigEndian(bytes + 8);
    countBeforeRecovery = BigEndian(bytes + 12);
    return true;
}

void JobRetryState::WriteRetryData() {
    version = currentVersion;
    std::uint8_t bytes[16];
    PutBigEndian(bytes, version);
    PutBigEndian(bytes + 4, retryCount);
    PutBigEndian(bytes + 8, lastFailureMinute);
    PutBigEndian(bytes + 12, countBeforeRecovery);
    try {
        FileWritingPath path(Location(), FileWritingPath::OpenNewFileOrAsNewFile());
        FileWriter(path, 0) << ConstData(bytes, sizeof bytes);
        path.Close();
    } catch (...) {
    }
}

void JobRetryState::DeleteRetryState() {
    ForceNonexistence(Location());
}

void JobRetryState::DeleteRetryState(const DownloadFolderEntries& jobFolder) {
    jobFolder.Remove(cRetry, Location());
}

bool JobRetryState::TimeToRetry(std::uint32_t interval, std::uint32_t largest,
                                std::uint32_t& wait) {
    if (!ReadRetryData()) return true;
    const std::uint32_t now = NowMinutes();
    std::uint32_t pause = interval;
    for (std::uint32_t count = 1; count < retryCount && pause <= largest; ++count) {
        if (pause > 0x7FFFFFFFu) {
            pause = largest;
            break;
        }
        pause *= 2;
    }
    if (pause > largest) pause = largest;
    wait = pause;
    const std::uint32_t low = now - pause, high = now + pause;
    return !(low < lastFailureMinute && lastFailureMinute < high);
}
