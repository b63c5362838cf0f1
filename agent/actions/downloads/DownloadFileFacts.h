// Small facts about files that the download jobs ask often: whether something is at a location,
// its size and its path as text.
#pragma once

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

namespace DownloadFileFacts {

inline bool ExistsAt(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

// 0 when nothing is there.
inline std::uint64_t SizeAt(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Size();
}

inline std::string PathOf(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

} // namespace DownloadFileFacts
