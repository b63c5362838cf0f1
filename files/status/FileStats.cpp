// FileStats read through the file layer's status lookup, so that both follow one rule.
#include "files/status/FileStats.h"

#include "foundation/io/fileio/UnixFileInfo.h"

#include <fcntl.h>

int FileStats::get(const char* path) {
    // The bytes exactly as given, whatever the locale.
    return get(AT_FDCWD, path ? path : "");
}

int FileStats::get(int folder, const char* name) {
    UnixPlatform::UnixFileInfo info;
    const int error = info.Set(folder, name);
    state = info.State();
    targetStatus = info.TargetStatus();
    entryStatus = info.EntryStatus();
    return error;
}
