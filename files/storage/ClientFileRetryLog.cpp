// The process's client file retry log and the lines it writes.
#include "files/storage/ClientFileRetryLog.h"

#include "foundation/io/fileio/FileRetry.h"

#include <atomic>

namespace {

std::atomic<const FileRetryLog*> installedLog{nullptr};

void AppendDisplayPath(std::string& line, const FileLocation& location) {
    line += EncodingCast<std::string>(UStringRef<UTF8>(location.GetDisplayPath()));
}

} // namespace

const FileRetryLog& ClientFileRetryLog::The() {
    const FileRetryLog* log = installedLog.load();
    return log ? *log : NoFileRetryLog();
}

void ClientFileRetryLog::Install(const FileRetryLog* log) {
    installedLog.store(log);
}

bool ClientFileRetryLog::IsInstalled() {
    return installedLog.load() != nullptr;
}

std::string MakeFileRetryLogLine(bool succeeded, UStringRef<UTF8> operation,
                                 const FileLocation& first, const FileLocation* second,
                                 std::uint32_t attempt) {
    std::string line = succeeded ? "Retry warning, attempt " : "Retry error, attempt ";
    line += std::to_string(attempt);
    line += succeeded ? " succeeded for " : " failed for ";
    line += EncodingCast<std::string>(operation);
    line += " (";
    AppendDisplayPath(line, first);
    if (second) {
        line += " ,";
        AppendDisplayPath(line, *second);
    }
    line += ")";
    return line;
}

void EntryWritingFileRetryLog::LogRetrySuccess(UStringRef<UTF8> operation,
                                               const FileLocation& first,
                                               const FileLocation* second,
                                               std::uint32_t attempt) const {
    write_(MakeFileRetryLogLine(true, operation, first, second, attempt));
}

void EntryWritingFileRetryLog::LogRetryFailure(UStringRef<UTF8> operation,
                                               const FileLocation& first,
                                               const FileLocation* second,
                                               std::uint32_t attempt) const {
    write_(MakeFileRetryLogLine(false, operation, first, second, attempt));
}
