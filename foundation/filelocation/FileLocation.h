// FileLocation: the path value that the whole system passes around, naming a file or folder. It
// adds no data to UnixPlatform::FileLocation (UnixFileLocation.h), which holds the path and its
// renderings; the two convert into each other by copying. Forms of location that only the
// platform constructs (from local text, from raw bytes) are built there and converted.
#pragma once

#include "foundation/filelocation/UnixFileLocation.h"

#include <utility>

class FileLocation : public UnixPlatform::FileLocation {
public:
    // The empty location.
    FileLocation() noexcept = default;
    // A path given as UTF-8 text; one trailing '/' of a path longer than one byte is dropped.
    explicit FileLocation(const UStringRef<UTF8>& path) : UnixPlatform::FileLocation(path) {}
    // The same, taking the string over.
    explicit FileLocation(AutoUString<UTF8>& path) : UnixPlatform::FileLocation(path) {}
    explicit FileLocation(AutoUString<UTF8>&& path) : UnixPlatform::FileLocation(path) {}
    // A copy of a platform location.
    FileLocation(const UnixPlatform::FileLocation& location)
        : UnixPlatform::FileLocation(location) {}
    FileLocation(UnixPlatform::FileLocation&& location) noexcept
        : UnixPlatform::FileLocation(std::move(location)) {}

    FileLocation(const FileLocation& other) = default;
    FileLocation(FileLocation&& other) noexcept = default;
    FileLocation& operator=(const FileLocation& other) = default;
    FileLocation& operator=(FileLocation&& other) noexcept = default;
    ~FileLocation() = default;
};
