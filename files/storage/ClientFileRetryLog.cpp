// The process's client file retry log.
#include "files/storage/ClientFileRetryLog.h"

#include "foundation/io/fileio/FileRetry.h"

#include <atomic>

namespace {

std::atomic<const FileRetryLog*> installedLog{nullptr};

} // namespace

const FileRetryLog& ClientFileRetryLog::The() {
    const FileRetryLog* log = installedLog.load();
    return log ? *log : NoFileRetryLog();
}

void ClientFileRetryLog::Install(const FileRetryLog* log) {
    installedLog.store(log);
}
