// The retry engine of the file operations and the retrying forms built on it.
#include "foundation/io/fileio/FileRetry.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileKinds.h"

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
        } catch (const SymbolicLinkInTheWay&) {
            // A link that was refused stays refused: the refusal is final at the first attempt.
            log.LogRetryFailure(name, location, second, attempt);
            throw;
        } catch (...) {
            if (attempt >= policy.attempts) {
                log.LogRetryFailure(name, location, second, attempt);
                throw;
            }
        }
        if (policy.sleep)
            policy.sleep(pause);
        else
            std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

void RetryOneFileFunc(void (*operation)(const FileLocation&), UStringRef<UTF8> name,
                      const FileLocation& location, const FileRetryLog& log) {
    RetryFileOperation([&] { operation(location); }, name, location, nullptr, log);
}

void RetryTwoFileFunc(void (*operation)(const FileLocation&, const FileLocation&),
                      UStringRef<UTF8> name, const FileLocation& from, const FileLocation& to,
                      const FileRetryLog& log) {
    RetryFileOperation([&] { operation(from, to); }, name, from, &to, log);
}

void RetryOneFileFuncWithFileInfo(void (*operation)(const FileLocation&,
                                                    const UnixPlatform::FileCreatingInfo&),
                                  UStringRef<UTF8> name, const FileLocation& location,
                                  const UnixPlatform::FileCreatingInfo& info,
                                  const FileRetryLog& log) {
    RetryFileOperation([&] { operation(location, info); }, name, location, nullptr, log);
}

void RetryOneFileFuncWithDirInfo(void (*operation)(const FileLocation&,
                                                   const UnixPlatform::DirectoryCreatingInfo&),
                                 UStringRef<UTF8> name, const FileLocation& location,
                                 const UnixPlatform::DirectoryCreatingInfo& info,
                                 const FileRetryLog& log) {
    RetryFileOperation([&] { operation(location, info); }, name, location, nullptr, log);
}

void CreateFileWithRetry(const FileLocation& location, const UnixPlatform::FileCreatingInfo& info,
                         const FileRetryLog& log) {
    RetryOneFileFuncWithFileInfo(CreateFile, U8("CreateFile"), location, info, log);
}

void CreateDirectoryWithRetry(const FileLocation& location,
                              const UnixPlatform::DirectoryCreatingInfo& info,
                              const FileRetryLog& log) {
    RetryOneFileFuncWithDirInfo(CreateDirectory, U8("CreateDirectory"), location, info, log);
}

void DeleteDirectoryWithRetry(const FileLocation& location, const FileRetryLog& log) {
    RetryOneFileFunc(DeleteDirectory, U8("DeleteDirectory"), location, log);
}

void DeleteFileWithRetry(const FileLocation& location, const FileRetryLog& log) {
    RetryOneFileFunc(DeleteFile, U8("DeleteFile"), location, log);
}

void MoveFileWithRetry(const FileLocation& from, const FileLocation& to, const FileRetryLog& log) {
    RetryTwoFileFunc(MoveFile, U8("MoveFile"), from, to, log);
}

void CopyFileWithRetry(const FileLocation& from, const FileLocation& to, const FileRetryLog& log) {
    RetryTwoFileFunc(CopyFile, U8("CopyFile"), from, to, log);
}

void ForceDirectoryExistenceWithRetry(const FileLocation& location, const FileRetryLog& log) {
    RetryOneFileFuncWithDirInfo(ForceDirectoryExistence, U8("ForceDirectoryExistence"), location,
                                UnixPlatform::DirectoryCreatingInfo{0777}, log);
}

void ForceDirectoryExistenceWithInfoWithRetry(const FileLocation& location,
                                              const UnixPlatform::DirectoryCreatingInfo& info,
                                              const FileRetryLog& log) {
    RetryOneFileFuncWithDirInfo(ForceDirectoryExistence, U8("ForceDirectoryExistenceWithInfo"),
                                location, info, log);
}

void ForceNonexistenceWithRetry(const FileLocation& location, const FileRetryLog& log) {
    RetryOneFileFunc(ForceNonexistence, U8("ForceNonexistence"), location, log);
}

void ForceMoveFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log) {
    RetryTwoFileFunc(ForceMoveFile, U8("ForceMoveFile"), from, to, log);
}

void ForceCopyFileWithRetry(const FileLocation& from, const FileLocation& to,
                            const FileRetryLog& log) {
    RetryTwoFileFunc(ForceCopyFile, U8("ForceCopyFile"), from, to, log);
}

void ForceDeleteContents(const FileLocation& location, const FileRetryLog& log) {
    location.RequireNonEmpty();
    if (UnixPlatform::StatusOf(location).Info().Exists())
        RetryOneFileFunc(DeleteContents, U8("DeleteContents"), location, log);
}

void ForceDeleteRecursiveWithRetry(const FileLocation& location, const FileRetryLog& log) {
    location.RequireNonEmpty();
    if (UnixPlatform::StatusOf(location).Info().Exists())
        RetryOneFileFunc(DeleteRecursive, U8("DeleteRecursive"), location, log);
}

void FileWritingPath::FlushOnBrokenFilesystemsWithRetry(const FileLocation& location,
                                                        const FileRetryLog& retryLog,
                                                        const FileRetryPolicy& policy) const {
    RetryFileOperation([this] { FlushOnBrokenFilesystems(); }, U8("FlushOnBrokenFilesystems"),
                       location, nullptr, retryLog, policy);
}
