// The retrying forms of file operations: an operation that fails is tried again after a pause
// that doubles each time (40 ms, 80 ms, ... 5,120 ms: at most 9 attempts), and the retry log
// hears of a success after a retry and of the final failure, whose exception is then rethrown.
// The empty location (EmptyFileLocationError) fails at once. The calling thread sleeps during
// the pauses.
#pragma once

#include "foundation/fileio/FileRetryLog.h"
#include "foundation/filelocation/FileLocation.h"
#include "foundation/text/UStringRef.h"

#include <chrono>
#include <cstdint>
#include <functional>

// The attempts and the first pause of a retrying operation.
struct FileRetryPolicy {
    std::uint32_t attempts = 9;
    std::chrono::milliseconds firstPause{40};
};

// The base log, which records nothing; the default of every retrying form.
const FileRetryLog& NoFileRetryLog();

// Runs `operation` under `policy`, reporting to `log` as the operation `name` on `location` (and
// `second`, or null).
void RetryFileOperation(const std::function<void()>& operation, UStringRef<UTF8> name,
                        const FileLocation& location, const FileLocation* second,
                        const FileRetryLog& log, const FileRetryPolicy& policy = {});

// ForceNonexistence (FileOperations.h), retried; logged as "ForceNonexistence".
void ForceNonexistenceWithRetry(const FileLocation& location,
                                const FileRetryLog& log = NoFileRetryLog());
// ForceMoveFile, retried; logged as "ForceMoveFile".
void ForceMoveFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log = NoFileRetryLog());
