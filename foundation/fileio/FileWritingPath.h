// FileWritingPath: the portable name of the writing path (UnixFileWritingPath.h), with the flush
// that retries where the file system needs it.
#pragma once

#include "foundation/fileio/FileRetryLog.h"
#include "foundation/fileio/UnixFileWritingPath.h"

class FileWritingPath : public UnixPlatform::FileWritingPath {
public:
    FileWritingPath() noexcept = default;

    // Flushes the written data to disk, retrying as the retrying file operations do
    // (FileRetry.h) and reporting retries for `location` to `retryLog`.
    void FlushOnBrokenFilesystemsWithRetry(const FileLocation& location,
                                           const FileRetryLog& retryLog) const;
};
