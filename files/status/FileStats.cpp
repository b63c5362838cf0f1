// FileStats read through the file layer's status lookup, so that both follow one rule.
#include "files/status/FileStats.h"

#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/UnixFileLocation.h"

#include <cstring>

int FileStats::get(const char* path) {
    const char* text = path ? path : "";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    // The bytes exactly as given, whatever the locale: a binary location hands them on unchanged.
    const UnixPlatform::FileLocation location(
        UStringRef<Binary8Bit>(bytes, bytes + std::strlen(text)));
    UnixPlatform::UnixFileInfo info;
    const int error = info.Set(location);
    state = info.State();
    targetStatus = info.TargetStatus();
    entryStatus = info.EntryStatus();
    return error;
}
