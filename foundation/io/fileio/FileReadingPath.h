// FileReadingPath: the portable name of the reading path (UnixFileReadingPath.h), which the rest
// of the system opens files with. It adds nothing to the platform class.
#pragma once

#include "foundation/io/fileio/UnixFileReadingPath.h"

class FileReadingPath : public UnixPlatform::FileReadingPath {
public:
    FileReadingPath() noexcept = default;
    // Opens the existing file at `location` for reading; see UnixPlatform::FileReadingPath.
    FileReadingPath(const FileLocation& location, bool flag)
        : UnixPlatform::FileReadingPath(location, flag) {}
};
