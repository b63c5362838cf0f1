// ClientFileRetryLog: the agent's retry log for file operations, as the foundation reaches it. The
// agent installs the log that writes to its own log at start-up (an EntryWritingFileRetryLog
// bound to its log's entry writer); until then retries go unlogged.
#pragma once

#include "foundation/io/fileio/FileRetryLog.h"

#include <cstdint>
#include <string>
#include <string_view>

class ClientFileRetryLog {
public:
    ClientFileRetryLog() = delete;

    // The installed log, or one that records nothing.
    static const FileRetryLog& The();
    // Installs `log` (not owned; nullptr removes it). For start-up, before other threads use it.
    static void Install(const FileRetryLog* log);
    static bool IsInstalled();
};

// "Retry warning, attempt {n} succeeded for {op} ({first}" or "Retry error, attempt {n} failed
// for {op} ({first}", then " ," and the second location when there is one, then ")"; the
// locations in their display form.
std::string MakeFileRetryLogLine(bool succeeded, UStringRef<UTF8> operation,
                                 const FileLocation& first, const FileLocation* second,
                                 std::uint32_t attempt);

// A retry log that writes each line through `write`. The agent's writer requires the main
// thread, so the log may only be handed to file operations that run there.
class EntryWritingFileRetryLog : public FileRetryLog {
public:
    using EntryWriter = void (*)(std::string_view line);
    explicit EntryWritingFileRetryLog(EntryWriter write) : write_(write) {}

    void LogRetrySuccess(UStringRef<UTF8> operation, const FileLocation& first,
                         const FileLocation* second, std::uint32_t attempt) const override;
    void LogRetryFailure(UStringRef<UTF8> operation, const FileLocation& first,
                         const FileLocation* second, std::uint32_t attempt) const override;

private:
    EntryWriter write_;
};
