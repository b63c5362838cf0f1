// The file layer's own directory scan, with the contract of the C library's scandir: the entries
// of a folder that `select` keeps (all when it is null), sorted with `compare` (unsorted when it
// is null), each in a block of its own and the array of them ended by a null pointer, all
// allocated with malloc for the caller to free. alphasort orders by the locale's collation
// (strcoll). The directory loops use the C library's scandir; this one serves where that is
// missing.
#pragma once

#include <dirent.h>

namespace UnixPlatform {

// The count of entries kept, or -1 (with errno) when the folder cannot be read or memory runs
// out; then nothing is left allocated. Names longer than 512 bytes are skipped.
int scandir(const char* path, struct dirent*** list, int (*select)(const struct dirent*),
            int (*compare)(const struct dirent**, const struct dirent**));
int alphasort(const struct dirent** a, const struct dirent** b);

} // namespace UnixPlatform
