// Status questions on looked-up items.
#include "foundation/io/fileio/UnixFileKinds.h"

#include <sys/stat.h>

namespace UnixPlatform {

// Reads a location's status into an item and answers kind questions from the item's recorded state
// and mode, without another system call.
FileItem StatusOf(const FileLocation& location) {
    FileItem item;
    item.Lookup(location);
    return item;
}

bool IsDirectoryThroughLinks(const FileItem& item) noexcept {
    return item.Info().Exists() && S_ISDIR(item.Info().Mode());
}

bool IsRegularThroughLinks(const FileItem& item) noexcept {
    return item.Info().Exists() && S_ISREG(item.Info().Mode());
}

// Demanding the state entry, not just Exists, turns away a link to a folder, which
// IsDirectoryThroughLinks accepts.
bool IsRealDirectory(const FileItem& item) noexcept {
    return item.Info().State() == UnixFileInfo::entry && S_ISDIR(item.Info().Mode());
}

bool IsSymbolicLink(const FileItem& item) noexcept {
    const std::int32_t state = item.Info().State();
    return state == UnixFileInfo::link || state == UnixFileInfo::danglingLink;
}

} // namespace UnixPlatform
