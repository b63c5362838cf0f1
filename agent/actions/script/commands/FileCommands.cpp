// The file and folder commands: "delete", "copy", "move", "folder create", "folder delete" and
// their "binary name" twins, whose paths are written as hexadecimal bytes. Relative paths lie in
// the action's folder; the file operations retry through the context's file retry log. Paths are
// walked by the file layer (foundation/io/fileio/UnixPathWalk.h), which refuses a link on the way
// that another user could have planted, so that the agent never writes or deletes through one.
#include "agent/actions/script/ActionShellCommand.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/encodings/Binary8BitStrings.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace {

constexpr std::string_view cNoPath = "<no path>";
constexpr std::string_view cAcrossVolumes =
    "Move failed, you can not move across volumes:  Use copy and delete";

// A move whose source and destination lie on different file systems, which the move command
// refuses (the file layer would copy).
class MoveAcrossVolumes : public DebuggableException {};

std::string Quoted(std::string_view path) {
    return "'" + std::string(path) + "'";
}

// The failure texts of one handler: the file-error text's start ("Delete of '{file}' failed"),
// whether the file error shows its reason or only the code as an unsigned number, the text of any
// other failure, and whether that one carries the diagnostic message.
struct FailureTexts {
    std::string fileErrorStart;
    bool withReason;
    std::string otherFailure;
    bool withDiagnostic;
};

std::string FileErrorText(const FailureTexts& texts, const FileIOError& error) {
    const int code = error.GetCode();
    if (!texts.withReason)
        return texts.fileErrorStart + " (" + std::to_string(static_cast<unsigned>(code)) + ")";
    return texts.fileErrorStart + " (" + std::to_string(code) + " - " + UTF8ToStd(error.uwhat()) +
           ")";
}

std::string OtherFailureText(const FailureTexts& texts) {
    if (!texts.withDiagnostic) return texts.otherFailure;
    return texts.otherFailure + " - " + UTF8ToStd(MakeDiagnosticMessage().Ref());
}

// The entry at `location` as the file operations reach it (a link at its end is the entry);
// nothing when the path leads nowhere. A link on the way that the file layer refuses throws, as
// the operation itself would.
std::optional<UnixPlatform::WalkedEntry> EntryAt(const FileLocation& location) {
    return UnixPlatform::WalkToIfThere(location, UnixPlatform::LastLink::Kept);
}

bool EntryExists(const FileLocation& location) {
    const auto entry = EntryAt(location);
    return entry && entry->Exists();
}

// A folder, or a link to one (whose removal removes the link).
bool IsFolderEntry(const FileLocation& location) {
    const auto entry = EntryAt(location);
    struct stat status {};
    return entry && entry->LookUpThrough(status) && S_ISDIR(status.st_mode);
}

// The file system of the entry at `location` (not followed), or of its folder when it is not
// there; false when the path leads nowhere.
bool DeviceOf(const FileLocation& location, dev_t& device) {
    const auto entry = EntryAt(location);
    if (!entry) return false;
    struct stat info {};
    if (!entry->LookUp(info) && ::fstat(entry->Folder(), &info) != 0) return false;
    device = info.st_dev;
    return true;
}

void RefuseMoveAcrossVolumes(const FileLocation& source, const FileLocation& destination) {
    dev_t from = 0, to = 0;
    if (DeviceOf(source, from) && DeviceOf(destination, to) && from != to)
        throw MoveAcrossVolumes();
}

// One argument of a command, as text or as the bytes its hexadecimal digits spell.
struct PathArgument {
    std::string text;
    AutoUString<Binary8Bit> bytes;
    bool binary = false;

    bool IsEmpty() const { return binary ? bytes.IsEmpty() : text.empty(); }
};

} // namespace

FileLocation ActionShellCommand::ActionLocation(std::string_view path) const {
    if (!path.empty() && path.front() == '/') return FileLocation(StdToUTF8Ref(path));
    return FileLocation(UnixPlatform::FileLocation(actionFolder, StdToUTF8Ref(path)));
}

FileLocation ActionShellCommand::ActionLocation(UStringRef<Binary8Bit> path) const {
    if (!path.IsEmpty() && *path.begin() == '/')
        return FileLocation(UnixPlatform::FileLocation(path));
    return FileLocation(UnixPlatform::FileLocation(actionFolder, path));
}

std::string ActionShellCommand::ActionLocationPathForLogging(std::string_view path) const {
    if (path.empty()) return std::string(cNoPath);
    return UTF8ToStd(ActionLocation(path).PathRef());
}

std::string ActionShellCommand::ActionLocationPathForLogging(UStringRef<Binary8Bit> path) const {
    if (path.IsEmpty()) return std::string(cNoPath);
    return UTF8ToStd(ActionLocation(path).GetDisplayPath().Ref());
}

bool ActionShellCommand::ValidateHexArg(std::string_view arg, std::string_view where,
                                        std::string_view text) {
    for (const char c : arg) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hex) continue;
        LogEchoFailure(std::string(where) + " " + Quoted(arg) +
                           " contains character not valid as hexadecimal.",
                       text);
        return false;
    }
    if (arg.size() % 2 != 0) {
        LogEchoFailure(std::string(where) + " " + Quoted(arg) +
                           " contains odd number of characters. Hexadecimal parameter must "
                           "contain even number of characters.",
                       text);
        return false;
    }
    return true;
}

namespace {

// The shared work of each handler and its twin, over arguments already taken and checked.
class FileCommandRunner {
public:
    FileCommandRunner(ActionShellCommand& command, std::string substituted)
        : command(command), text(std::move(substituted)) {}

    const std::string& Text() const { return text; }

    // Takes the first `count` arguments; for a binary command each is checked with its label and
    // decoded. False (with the failure echo written) when a check fails.
    bool TakeArguments(bool binary, std::initializer_list<std::string_view> labels) {
        ArgParser& parser = command.argParser;
        bool first = true;
        for (std::string_view label : labels) {
            const std::string_view raw = first ? parser.GetFirstArg(text) : parser.GetNextArg();
            first = false;
            PathArgument argument;
            argument.binary = binary;
            argument.text.assign(raw);
            if (binary) {
                if (!command.ValidateHexArg(raw, label, text)) return false;
                argument.bytes = MakeBinary8BitFromHex(StdToUTF8Ref(raw));
            }
            arguments.push_back(std::move(argument));
        }
        return true;
    }

    const PathArgument& Argument(std::size_t i) const { return arguments[i]; }
    FileLocation Location(std::size_t i) const {
        const PathArgument& a = arguments[i];
        return a.binary ? command.ActionLocation(a.bytes.Ref()) : command.ActionLocation(a.text);
    }
    std::string ForLogging(std::size_t i) const {
        const PathArgument& a = arguments[i];
        return a.binary ? command.ActionLocationPathForLogging(a.bytes.Ref())
                        : command.ActionLocationPathForLogging(a.text);
    }

    // Runs `work`; its failures become the failure echo of `texts` and false.
    template <class Work>
    bool Guarded(const FailureTexts& texts, Work work) {
        try {
            return work();
        } catch (const MoveAcrossVolumes&) {
            command.LogEchoFailure(cAcrossVolumes, text);
        } catch (const FileIOError& error) {
            // The error's own text names what stopped the command (a refused link, for one),
            // which the shorter failure texts leave out.
            command.Context().DebugMessage("FileCommand caught FileIOError: " +
                                           UTF8ToStd(error.uwhat()));
            command.LogEchoFailure(FileErrorText(texts, error), text);
        } catch (...) {
            command.LogEchoFailure(OtherFailureText(texts), text);
        }
        return false;
    }

private:
    ActionShellCommand& command;
    std::string text;
    std::vector<PathArgument> arguments;
};

bool RunDelete(ActionShellCommand& command, bool binary) {
    std::string substituted;
    if (!command.SubstituteArgument(substituted)) return true;
    FileCommandRunner run(command, substituted);
    if (!run.TakeArguments(binary, {"File name"})) return false;
    const std::string file = run.ForLogging(0);
    const FailureTexts texts = binary
                                   ? FailureTexts{"Delete of " + Quoted(file) + " failed", true,
                                                  "Delete of " + Quoted(file) + " failed", true}
                                   : FailureTexts{"Delete of " + Quoted(file) + " failed", false,
                                                  "Delete of " + Quoted(file) + " failed", false};
    return run.Guarded(texts, [&] {
        if (!run.Argument(0).IsEmpty()) {
            const FileLocation location = run.Location(0);
            if (EntryExists(location)) {
                ForceNonexistenceWithRetry(location, command.Context().GetFileRetryLog());
                command.LogEchoSuccess(run.Text());
                return true;
            }
        }
        command.LogEchoSuccess("No " + Quoted(file) + " exists to delete, no failure reported",
                               run.Text());
        return true;
    });
}

bool RunCopyOrMove(ActionShellCommand& command, bool binary, bool move) {
    std::string substituted;
    if (!command.SubstituteArgument(substituted)) return false;
    FileCommandRunner run(command, substituted);
    const std::string_view sourceLabel = move ? "Move source" : "Copy source";
    const std::string_view destinationLabel = move ? "Move destination" : "Copy destination";
    if (!run.TakeArguments(binary, {sourceLabel, destinationLabel})) return false;
    const std::string source = run.ForLogging(0);
    const std::string destination = run.ForLogging(1);
    const std::string failed = std::string(move ? "Move of " : "Copy of ") + Quoted(source) +
                               " to " + Quoted(destination) + " failed";
    const FailureTexts texts{failed, true, failed, binary};
    return run.Guarded(texts, [&] {
        if (run.Argument(0).IsEmpty() || run.Argument(1).IsEmpty()) {
            command.LogEchoFailure(
                "Missing source " + Quoted(source) + " or " + Quoted(destination), run.Text());
            return false;
        }
        const FileLocation from = run.Location(0);
        const FileLocation to = run.Location(1);
        const FileRetryLog& log = command.Context().GetFileRetryLog();
        if (move) {
            RefuseMoveAcrossVolumes(from, to);
            MoveFileWithRetry(from, to, log);
        } else {
            CopyFileWithRetry(from, to, log);
        }
        command.LogEchoSuccess(run.Text());
        return true;
    });
}

// Folder create and folder delete: one folder argument, refused when empty, the failure texts of
// both named after the verb; `act` does the work on the folder's location.
template <typename Act>
bool RunFolderCommand(ActionShellCommand& command, bool binary, const std::string& verb, Act act) {
    std::string substituted;
    if (!command.SubstituteArgument(substituted)) return false;
    FileCommandRunner run(command, substituted);
    if (!run.TakeArguments(binary, {"Folder name"})) return false;
    const std::string folder = run.ForLogging(0);
    const std::string failed = "Folder " + verb + " of " + Quoted(folder) + " failed";
    const FailureTexts texts =
        binary
            ? FailureTexts{"Folder " + verb + " " + Quoted(folder) + " failed", true, failed, true}
            : FailureTexts{failed, false, failed, false};
    return run.Guarded(texts, [&] {
        if (run.Argument(0).IsEmpty()) {
            command.LogEchoFailure("Missing destination " + Quoted(folder), run.Text());
            return false;
        }
        return act(run, folder);
    });
}

bool RunFolderCreate(ActionShellCommand& command, bool binary) {
    return RunFolderCommand(command, binary, "create",
                            [&](FileCommandRunner& run, const std::string&) {
                                UnixPlatform::CreateDirectoryTree(run.Location(0));
                                command.LogEchoSuccess(run.Text());
                                return true;
                            });
}

bool RunFolderDelete(ActionShellCommand& command, bool binary) {
    return RunFolderCommand(
        command, binary, "delete", [&](FileCommandRunner& run, const std::string& folder) {
            const FileLocation location = run.Location(0);
            if (!EntryExists(location)) {
                command.LogEchoSuccess(
                    "No " + Quoted(folder) + " exists to delete, no failure reported", run.Text());
                return true;
            }
            if (!IsFolderEntry(location)) {
                command.LogEchoFailure("Destination " + Quoted(folder) + " is not a directory",
                                       run.Text());
                return false;
            }
            ForceDeleteRecursive(location);
            command.LogEchoSuccess(run.Text());
            return true;
        });
}

} // namespace

bool ActionShellCommand::Delete() {
    return RunDelete(*this, false);
}

bool ActionShellCommand::DeleteBin() {
    return RunDelete(*this, true);
}

bool ActionShellCommand::Copy() {
    return RunCopyOrMove(*this, false, false);
}

bool ActionShellCommand::CopyBin() {
    return RunCopyOrMove(*this, true, false);
}

bool ActionShellCommand::Move() {
    return RunCopyOrMove(*this, false, true);
}

bool ActionShellCommand::MoveBin() {
    return RunCopyOrMove(*this, true, true);
}

bool ActionShellCommand::FolderCreate() {
    return RunFolderCreate(*this, false);
}

bool ActionShellCommand::FolderCreateBin() {
    return RunFolderCreate(*this, true);
}

bool ActionShellCommand::FolderDelete() {
    return RunFolderDelete(*this, false);
}

bool ActionShellCommand::FolderDeleteBin() {
    return RunFolderDelete(*this, true);
}
