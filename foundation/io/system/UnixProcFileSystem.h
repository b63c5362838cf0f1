// UnixPlatform's reader of the process file system: a process's command name, parent and user
// identities (from /proc/<pid>/stat and /proc/<pid>/status), its executable's path (the link
// /proc/<pid>/exe), its status record with the reasons a read fails, and the NUL-separated
// strings of its argument and environment files (/proc/<pid>/cmdline, /proc/<pid>/environ).
// The root folder is "/proc" unless a test points it at a fixture tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UnixPlatform {

// The folder that holds one sub-folder per process id.
std::string ProcFileSystemRoot();
// Replaces the root folder ("/proc" restores the real one). Meant for start-up and tests; the
// readers take a copy of the root at each call.
void SetProcFileSystemRoot(const std::string& root);

struct ProcessStatusRecord {
    // The command name, up to its first NUL.
    std::string name;
    long long parent = -1;
    // The process's state letter (the stat line's third field: 'R', 'S', 'Z' for a process that
    // has ended and waits to be reaped, ...); 0 before a line was read.
    char state = 0;
    // The process's session (the stat line's sixth field); -1 when the line ends before it.
    long long session = -1;
    long long user = -1;
    long long effectiveUser = -1;
};

// The process's record, or nothing when the process does not exist or either file is missing,
// unreadable, larger than a process file can be, or malformed.
std::optional<ProcessStatusRecord> ReadProcessStatus(std::uint32_t pid);

// The path of the file `entry` of the process's folder under the root.
std::string ProcessFilePath(std::uint32_t pid, const char* entry);

// Command name, parent id and, when the line holds it, session id from a stat line; user ids from
// a status file; false when the text is malformed (the record may then be partly set). Exposed
// for the fuzz targets.
bool ParseProcessStat(std::string_view stat, ProcessStatusRecord& record);
bool ParseProcessStatus(std::string_view status, ProcessStatusRecord& record);

// Why a process file could not be read: the process folder or file is missing (the process has
// ended), the caller may not open it, or the file is short or malformed.
enum class ProcessFileStatus { ok, notPermitted, readError, noSuchProcess };

// The failure of opening a process file with `error` (an errno value): EACCES and EPERM are
// notPermitted, anything else noSuchProcess. ENOMEM throws std::bad_alloc.
ProcessFileStatus OpenFailure(int error);

// The status record of a process as the process inspectors read it. Linux has no such record:
// it is gathered from stat (parent id, session id and command name), status (user ids) and
// cmdline (argument count and text).
struct psinfo {
    std::int32_t pr_ppid = 0;
    // The session id; -1 when the stat line does not give one.
    std::int32_t pr_sid = -1;
    std::uint32_t pr_uid = 0;
    std::uint32_t pr_euid = 0;
    // The command name, NUL-terminated (at most 15 bytes).
    char pr_fname[16] = {};
    // The first 80 bytes of the argument strings with each NUL between them as a space,
    // NUL-padded.
    char pr_psargs[80] = {};
    std::int32_t pr_argc = 0;
    // Linux has no zones: every process is in the global zone.
    std::int32_t pr_zoneid = 0;
};

// Fills `out` on ok only.
ProcessFileStatus ReadProcessInfo(std::uint32_t pid, psinfo& out);

// The strings of a NUL-separated process file ("cmdline" or "environ"), at most `countLimit` of
// them, with at most `characterLimit` characters over all of them: the string that would pass the
// limit is kept cut at it and `truncated` is set. A final string without its NUL counts too.
struct ProcessStrings {
    ProcessFileStatus status = ProcessFileStatus::ok;
    std::vector<std::string> strings;
    bool truncated = false;
};
ProcessStrings ReadProcessStrings(std::uint32_t pid, const char* entry, std::uint32_t countLimit,
                                  std::uint32_t characterLimit);

// The target of the process's executable link, or nothing when the link does not resolve
// (stat fails), cannot be read, or is `limit` bytes or longer.
std::optional<std::string> ReadExecutableLink(std::uint32_t pid, std::size_t limit);

} // namespace UnixPlatform
