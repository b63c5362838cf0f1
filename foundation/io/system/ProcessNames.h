// A process's command name, parent and user identities, and executable path, for the process
// inspectors, the process table and the agent's lookup of its own process. The facts come from
// the process file system (UnixProcFileSystem.h); every failure is a false result.
#pragma once

#include <cstdint>

// Sets `parent`, `user` and `effectiveUser` to -1, then to the process's values when its record
// can be read. Copies the command name, NUL-terminated, into `name` and returns true only when the
// name is not empty and shorter than `size`; otherwise returns false (the numbers may be set).
bool ProcessIdToName(std::uint32_t pid, char* name, std::uint32_t size, long long& parent,
                     long long& user, long long& effectiveUser);

// Copies the path of the process's executable, NUL-terminated, into `path` and returns true when
// its link resolves, holds at most 1023 bytes, is not empty and is shorter than `size`.
bool ProcessIdToPath(std::uint32_t pid, char* path, std::uint32_t size);

// Whether ProcessIdToPath works for the calling process itself; tested on the first call and
// remembered for the life of the process.
bool ProcessIdToPathWorks();
