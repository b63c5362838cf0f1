// FileStats: the status of one path as the filesystem-object values and folder listings carry
// it: the kind of object found, the status of what the path leads to (following a symbolic link)
// and the status of the entry itself (not following it). Kinds:
//
//   0  an entry that is not a symbolic link; the target status is a copy of the entry status
//   1  a symbolic link whose target could be read; the target status is the target's
//   2  a symbolic link whose target could not be read (dangling); the target status is all zero
//   3  nothing could be read at the path; both statuses are all zero
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct FileStats {
    static constexpr std::int32_t entry = 0;
    static constexpr std::int32_t link = 1;
    static constexpr std::int32_t danglingLink = 2;
    static constexpr std::int32_t nothing = 3;

    // Fills the record for the NUL-terminated byte path (null counts as the empty path): lstat,
    // then stat only for a symbolic link. Returns 0, or the error number of the failed call
    // (kind 3 when lstat failed, 2 when stat of a link failed). Opens nothing.
    int get(const char* path);
    // The same for the entry `name` of the open folder `folder`, looked up relative to it, so
    // that the length of the path above it does not matter.
    int get(int folder, const char* name);

    std::int32_t state = nothing;
    struct stat targetStatus {};
    struct stat entryStatus {};
};
