// Log rotation: the moves and the deletion go through the retrying file operations, so that a
// backup held open for a moment by another program does not end the rotation; the append opens
// the file through the writing path's appending open at every call (O_APPEND, which keeps the
// lines of several writing processes whole), so that what another user may have put at the name
// since the last call, or during a rotation, is looked at again.
#include "agent/control/log/LogRotation.h"

#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>
#include <mutex>
#include <set>

namespace {

std::atomic<LogFileNotes*> installedNotes{nullptr};

// The refused paths already noted. The paths come from settings, so few are ever refused; past
// the bound a refused path goes unnoted rather than the table growing.
constexpr std::size_t cMostNotedPaths = 64;
std::mutex notedLock;
std::set<std::string> notedPaths;

std::string SystemPath(const FileLocation& file) {
    return file.LibPath().begin();
}

bool Exists(const FileLocation& file) {
    struct stat status {};
    return ::lstat(SystemPath(file).c_str(), &status) == 0;
}

// The agent log line of a writer that may run on any thread.
void NoteFromAnyThread(std::string_view line) {
    if (LogFileNotes* notes = installedNotes.load()) notes->AgentLogLine(line);
}

// The retry log of a rotation: the agent's own on the main thread, whose writer requires it; the
// notes on any other.
const FileRetryLog& RotationRetryLog() {
    static const EntryWritingFileRetryLog fromAnyThread(&NoteFromAnyThread);
    return IsMainThread() ? ClientFileRetryLog::The() : fromAnyThread;
}

void MoveIfPresent(const FileLocation& from, const FileLocation& to) {
    if (Exists(from)) ForceMoveFileWithRetry(from, to, RotationRetryLog());
}

// Why the appending open refused what stands at the path, by its errno; null for a failure that
// is no refusal (a missing folder, no room, no permission).
const char* RefusalReason(int error) {
    switch (error) {
    case ELOOP:
        return "a link there is not trusted";
    case EINVAL:
    case EISDIR:
    // A FIFO without a reader, or a socket, should an open ever reach one: it finds no partner.
    case ENXIO:
        return "it is no regular file";
    case EMLINK:
        return "it shares its content with another name";
    default:
        return nullptr;
    }
}

[[noreturn]] void Refuse(const FileLocation& file, const char* reason) {
    const std::string path = SystemPath(file);
    // Before the agent installs its notes (the first lines of a start) a refusal is not yet
    // counted as noted, so that the first one after is.
    LogFileNotes* const notes = installedNotes.load();
    bool first = false;
    if (notes != nullptr) {
        const std::lock_guard<std::mutex> hold(notedLock);
        if (notedPaths.size() < cMostNotedPaths) first = notedPaths.insert(path).second;
    }
    // Noted after the lock is let go: the agent log mirrors its entries into the debug log,
    // which may be this very path, refused again then without a second note.
    if (first)
        notes->AgentLogLine("Log file \"" + path + "\" refused: " + std::string(reason) +
                            "; it is left as it is.");
    throw LogFileRefused();
}

// The log file open for appending: a regular file of one name, reached through trusted links
// only, never waited on, made 0644 at most; a refusal throws LogFileRefused, another
// failure LogWriteFailed.
UnixPlatform::OwnedDescriptor OpenForAppending(const FileLocation& file) {
    UnixPlatform::OwnedDescriptor log(
        UnixPlatform::OpenPath(SystemPath(file), UnixPlatform::PathOpen::Appending, 0644));
    if (log.IsOpen()) return log;
    if (const char* reason = RefusalReason(errno)) Refuse(file, reason);
    throw LogWriteFailed();
}

std::uint64_t SizeOf(const UnixPlatform::OwnedDescriptor& log) {
    struct stat status {};
    if (::fstat(log.Get(), &status) != 0) throw LogWriteFailed();
    return static_cast<std::uint64_t>(status.st_size);
}

void Close(UnixPlatform::OwnedDescriptor& log) {
    if (::close(log.Release()) != 0 && errno != EINTR) throw LogWriteFailed();
}

void WriteAll(int descriptor, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(descriptor, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) throw LogWriteFailed();
        written += static_cast<std::size_t>(now);
    }
}

// Rotates when the open file is over the limit and opens the new one, then appends the texts in
// order; the file is closed also when a write throws.
template <class Texts>
void Append(const FileLocation& file, std::uint64_t limit, const Texts& texts) {
    UnixPlatform::OwnedDescriptor log = OpenForAppending(file);
    if (limit != 0 && SizeOf(log) > limit) {
        Close(log);
        RotateLogFile(file);
        log = OpenForAppending(file);
    }
    for (const auto& text : texts)
        WriteAll(log.Get(), text);
    Close(log);
}

} // namespace

void LogFileNotes::Install(LogFileNotes* notes) {
    installedNotes.store(notes);
}

bool LogFileNotes::IsInstalled() {
    return installedNotes.load() != nullptr;
}

FileLocation RotatedLocation(const FileLocation& file, int number) {
    const std::string path = SystemPath(file) + "." + std::to_string(number);
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

std::uint64_t LogFileSize(const FileLocation& file) {
    struct stat status {};
    if (::stat(SystemPath(file).c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

void RotateLogFile(const FileLocation& file) {
    ForceNonexistenceWithRetry(RotatedLocation(file, 9), RotationRetryLog());
    for (int number = 8; number >= 0; --number)
        MoveIfPresent(RotatedLocation(file, number), RotatedLocation(file, number + 1));
    MoveIfPresent(file, RotatedLocation(file, 0));
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text) {
    Append(file, limit, std::initializer_list<std::string_view>{text});
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit,
                          const std::vector<std::string>& texts) {
    Append(file, limit, texts);
}
