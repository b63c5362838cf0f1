// FileWritingPath: the portable writing path (UnixFileWritingPath.h). The constructors open at
// once, in the mode their tag names:
//
//     FileWritingPath path(location, FileWritingPath::OpenNewFileOrAsNewFile());
//     FileWriter(path, FileWriter::WritePositionEndOfFile()) << bytes;
//     path.FlushOnBrokenFilesystemsWithRetry(location, log);
//
// and the flush that retries where the file system needs it.
#pragma once

#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileRetryLog.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

class FileWritingPath : public UnixPlatform::FileWritingPath {
public:
    // The open modes: the file must exist; must not exist (FileExistsError otherwise); is
    // created when missing and kept when present; is created when missing and emptied when
    // present. New files get mode 0666 less the umask. A file that shares its content with
    // another name is never opened to be written in place (FileWithOtherNames).
    struct OpenExistingFile {};
    struct OpenNewFile {};
    struct OpenExistingFileOrNewFile {};
    struct OpenNewFileOrAsNewFile {};

    // A closed path.
    FileWritingPath() noexcept = default;
    // Each opens `location` read-write at once and throws the writing path's file error when it
    // cannot; the one-argument form opens an existing file and never creates one.
    explicit FileWritingPath(const FileLocation& location) { OpenExisting(location); }
    FileWritingPath(const FileLocation& location, OpenExistingFile) { OpenExisting(location); }
    FileWritingPath(const FileLocation& location, OpenNewFile) { OpenNew(location); }
    FileWritingPath(const FileLocation& location, OpenExistingFileOrNewFile) {
        OpenExistingOrNew(location);
    }
    FileWritingPath(const FileLocation& location, OpenNewFileOrAsNewFile) {
        OpenNewOrAsNew(location);
    }

    // Flushes the written data to disk, retrying under `policy` (ShortFileRetryPolicy unless
    // another is given); retries and the final failure are reported to `retryLog` as
    // "FlushOnBrokenFilesystems" on `location`.
    void
    FlushOnBrokenFilesystemsWithRetry(const FileLocation& location, const FileRetryLog& retryLog,
                                      const FileRetryPolicy& policy = ShortFileRetryPolicy()) const;
};
