// What the site tests ask of files and texts: a text view as bytes, a location's path for the
// system's calls, and whether something is at a path.
#pragma once

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>

#include <string>

namespace SiteTestFiles {

inline std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

inline std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

inline bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace SiteTestFiles
