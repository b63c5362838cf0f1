// UnixPlatform's reader of the process file system: a process's command name, parent and user
// identities (from /proc/<pid>/stat and /proc/<pid>/status) and its executable's path (the link
// /proc/<pid>/exe). The root folder is "/proc" unless a test points it at a fixture tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
    long long user = -1;
    long long effectiveUser = -1;
};

// The process's record, or nothing when the process does not exist or either file is missing,
// unreadable, larger than a process file can be, or malformed.
std::optional<ProcessStatusRecord> ReadProcessStatus(std::uint32_t pid);

// The target of the process's executable link, or nothing when the link does not resolve
// (stat fails), cannot be read, or is `limit` bytes or longer.
std::optional<std::string> ReadExecutableLink(std::uint32_t pid, std::size_t limit);

} // namespace UnixPlatform
