// The retry engine of the file operations and the retrying forms built on it.
#include "foundation/fileio/FileRetry.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/FileLocationChild.h"
#include "foundation/fileio/FileOperations.h"
#include "foundation/fileio/FileWritingPath.h"
#include "foundation/fileio/UnixFileOperations.h"

#include <thread>

const FileRetryLog& NoFileRetryLog() {
    static const FileRetryLog log;
    return log;
}

void RetryFileOperation(const std::function<void()>& operation, UStringRef<UTF8> name,
                        const FileLocation& location, const FileLocation* second,
                        const FileRetryLog& log, const FileRetryPolicy& policy) {
    std::chrono::milliseconds pause = policy.firstPause;
    for (std::uint32_t attempt = 1;; ++attempt) {
        try {
            operation();
            if (attempt > 1) log.LogRetrySuccess(name, location, second, attempt);
            return;
        } catch (const EmptyFileLocationError&) {
            throw;
        } catch (...) {
            if (attempt >= policy.attempts) {
                log.LogRetryFailure(name, location, second, attempt);
                throw;
            }
        }
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

void ForceNonexistenceWithRetry(const FileLocation& location, const FileRetryLog& log) {
    RequireNonEmpty(location);
    RetryFileOperation([&] { UnixPlatform::ForceNonexistence(location); }, U8("ForceNonexistence"),
                       location, nullptr, log);
}

void ForceMoveFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log) {
    RetryFileOperation([&] { ForceMoveFile(from, to); }, U8("ForceMoveFile"), from, &to, log);
}

void FileWritingPath::FlushOnBrokenFilesystemsWithRetry(const FileLocation& location,
                                                        const FileRetryLog& retryLog) const {
    RetryFileOperation([this] { FlushOnBrokenFilesystems(); }, U8("Flush"), location, nullptr,
                       retryLog);
}
