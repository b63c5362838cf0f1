// The retrying forms of file operations: an operation that fails is tried again after a pause
// that doubles each time (40 ms, 80 ms, ... 5,120 ms: at most 9 attempts and 10.2 s of waiting),
// and the retry log hears of a success after a retry and of the final failure, whose exception
// is then rethrown. The empty location (EmptyFileLocationError) fails at once and is not logged;
// a refused link (SymbolicLinkInTheWay) fails at once as the final failure, logged. Every other
// failure is retried, also one that waiting cannot mend (a missing source). The calling thread
// sleeps during the pauses.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/FileRetryLog.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <chrono>
#include <cstdint>
#include <functional>

// The attempts and the first pause of a retrying operation, and how it waits (the calling
// thread sleeps unless `sleep` is set).
struct FileRetryPolicy {
    std::uint32_t attempts = 9;
    std::chrono::milliseconds firstPause{40};
    std::function<void(std::chrono::milliseconds)> sleep;
};

// The shorter schedule, for operations that another process holds up only briefly (flushing a
// file, setting its modification time): 8 attempts, pauses of 16 ms doubling to 1,024 ms, at
// most 2,032 ms of waiting.
inline FileRetryPolicy ShortFileRetryPolicy() {
    return FileRetryPolicy{8, std::chrono::milliseconds(16), {}};
}

// The base log, which records nothing; the default of every retrying form.
const FileRetryLog& NoFileRetryLog();

// Runs `operation` under `policy`, reporting to `log` as the operation `name` on `location` (and
// `second`, or null).
void RetryFileOperation(const std::function<void()>& operation, UStringRef<UTF8> name,
                        const FileLocation& location, const FileLocation* second,
                        const FileRetryLog& log, const FileRetryPolicy& policy = {});

// The retrying forms of the verbs of FileOperations.h; each is logged under the verb's name
// ("CreateFile", "MoveFile", ...). The one-location engine and its three siblings.
void RetryOneFileFunc(void (*operation)(const FileLocation&), UStringRef<UTF8> name,
                      const FileLocation& location, const FileRetryLog& log);
void RetryTwoFileFunc(void (*operation)(const FileLocation&, const FileLocation&),
                      UStringRef<UTF8> name, const FileLocation& from, const FileLocation& to,
                      const FileRetryLog& log);
void RetryOneFileFuncWithFileInfo(void (*operation)(const FileLocation&,
                                                    const UnixPlatform::FileCreatingInfo&),
                                  UStringRef<UTF8> name, const FileLocation& location,
                                  const UnixPlatform::FileCreatingInfo& info,
                                  const FileRetryLog& log);
void RetryOneFileFuncWithDirInfo(void (*operation)(const FileLocation&,
                                                   const UnixPlatform::DirectoryCreatingInfo&),
                                 UStringRef<UTF8> name, const FileLocation& location,
                                 const UnixPlatform::DirectoryCreatingInfo& info,
                                 const FileRetryLog& log);

void CreateFileWithRetry(const FileLocation& location, const UnixPlatform::FileCreatingInfo& info,
                         const FileRetryLog& log = NoFileRetryLog());
void CreateDirectoryWithRetry(const FileLocation& location,
                              const UnixPlatform::DirectoryCreatingInfo& info,
                              const FileRetryLog& log = NoFileRetryLog());
void DeleteDirectoryWithRetry(const FileLocation& location,
                              const FileRetryLog& log = NoFileRetryLog());
void DeleteFileWithRetry(const FileLocation& location, const FileRetryLog& log = NoFileRetryLog());
void MoveFileWithRetry(const FileLocation& from, const FileLocation& to,
                       const FileRetryLog& log = NoFileRetryLog());
void CopyFileWithRetry(const FileLocation& from, const FileLocation& to,
                       const FileRetryLog& log = NoFileRetryLog());
// ForceDirectoryExistence with mode 0777.
void ForceDirectoryExistenceWithRetry(const FileLocation& location,
                                      const FileRetryLog& log = NoFileRetryLog());
// Logged as "ForceDirectoryExistenceWithInfo".
void ForceDirectoryExistenceWithInfoWithRetry(const FileLocation& location,
                                              const UnixPlatform::DirectoryCreatingInfo& info,
                                              const FileRetryLog& log = NoFileRetryLog());
void ForceNonexistenceWithRetry(const FileLocation& location,
                                const FileRetryLog& log = NoFileRetryLog());
void ForceMoveFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log = NoFileRetryLog());
void ForceCopyFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log = NoFileRetryLog());
// Looks once whether something is at the location (the empty location throws at once); when
// something is, DeleteContents retried, logged as "DeleteContents".
void ForceDeleteContents(const FileLocation& location, const FileRetryLog& log);
// The same with DeleteRecursive, logged as "DeleteRecursive".
void ForceDeleteRecursiveWithRetry(const FileLocation& location,
                                   const FileRetryLog& log = NoFileRetryLog());
