// Log rotation: the append opens the file through the writing path's appending open at every
// call (O_APPEND, which keeps the lines of several writing processes whole), so that what another
// user may have put at the name since the last call, or during a rotation, is looked at again.
//
// A rotation acts on the entries of the one folder where the walk to the log found it, whatever
// the folder's path names meanwhile. In a folder of the agent's own, which nobody else may
// write, whatever stands in a step's way was put there by root and is gone in a moment: each step
// goes through the retrying file operations, so that a backup held open for a moment by another
// program does not end the rotation. In a folder that another user may write, what stands in the
// way (a folder with something in it at a backup name, a name that comes back as soon as it is
// cleared) is that user's to keep there for ever: each step is tried once, and a step that fails
// refuses the rotation as a path that may not be appended to is refused, noted once, the log left
// as it is, and nothing waited for on the writing thread.
#include "agent/control/log/LogRotation.h"

#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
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

std::function<void(const FileLocation&)>& StepHook() {
    static std::function<void(const FileLocation&)> hook;
    return hook;
}

void BeforeStep(const FileLocation& target) {
    if (StepHook()) StepHook()(target);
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

// A rotation of `file`, on the entries of the folder the walk to it found (see above).
class Rotation {
public:
    explicit Rotation(const FileLocation& file)
        : file_(file), live_(UnixPlatform::WalkTo(file, UnixPlatform::LastLink::Kept)),
          own_(UnixPlatform::IsOwnFolder(live_.Folder())) {}

    // Makes sure backup `number` is not there.
    void Clear(int number) const {
        const UnixPlatform::WalkedEntry backup = Backup(number);
        BeforeStep(backup.Location());
        Step([&] { UnixPlatform::ForceNonexistence(backup); }, U8("ForceNonexistence"),
             backup.Location(), nullptr);
    }
    // Moves backup `number`, when it is there, to the next number.
    void MoveUp(int number) const { MoveIfPresent(Backup(number), Backup(number + 1)); }
    // Moves the live file, when it is there, to backup 0.
    void MoveLiveFile() const { MoveIfPresent(live_, Backup(0)); }

private:
    UnixPlatform::WalkedEntry Backup(int number) const {
        return UnixPlatform::EntryIn(live_.Folder(),
                                     live_.NameBytes() + "." + std::to_string(number),
                                     RotatedLocation(file_, number));
    }
    void MoveIfPresent(const UnixPlatform::WalkedEntry& from,
                       const UnixPlatform::WalkedEntry& to) const {
        BeforeStep(to.Location());
        Step(
            [&] {
                if (from.Exists()) UnixPlatform::ForceMoveFile(from, to);
            },
            U8("ForceMoveFile"), from.Location(), &to.Location());
    }
    // Runs `step`, the operation `name` on `location` (and `second`, where it moves to): retried
    // in the agent's own folder; elsewhere once, its failure refusing the rotation.
    void Step(const std::function<void()>& step, UStringRef<UTF8> name,
              const FileLocation& location, const FileLocation* second) const {
        if (own_) {
            RetryFileOperation(step, name, location, second, RotationRetryLog());
            return;
        }
        try {
            step();
        } catch (const std::exception&) {
            std::string reason = "\"" + SystemPath(location) + "\" cannot be ";
            reason += second ? "moved to \"" + SystemPath(*second) + "\"" : "cleared";
            Refuse(file_, (reason + " at once").c_str());
        }
    }

    const FileLocation& file_;
    const UnixPlatform::WalkedEntry live_;
    const bool own_;
};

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

void SetRotationStepHookForTesting(std::function<void(const FileLocation&)> hook) {
    StepHook() = std::move(hook);
}

void RotateLogFile(const FileLocation& file) {
    const Rotation rotation(file);
    rotation.Clear(9);
    for (int number = 8; number >= 0; --number)
        rotation.MoveUp(number);
    rotation.MoveLiveFile();
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text) {
    Append(file, limit, std::initializer_list<std::string_view>{text});
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit,
                          const std::vector<std::string>& texts) {
    Append(file, limit, texts);
}
