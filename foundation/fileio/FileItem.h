// FileItem: the portable file item, a location with the status of what is there
// (UnixFileItem.h). Built from a location it looks the location up and insists that something
// is there; built from a platform item (as the directory loops do) it copies without a system
// call. A snapshot: a new item must be built to see later changes.
#pragma once

#include "foundation/fileio/UnixFileItem.h"

class FileItem : public UnixPlatform::FileItem {
public:
    // The empty location, without status.
    FileItem() noexcept = default;
    // Looks `location` up. Nothing there, or a dangling link, throws the mapped file error
    // (FileNotFoundError for a missing path).
    explicit FileItem(const FileLocation& location) { HandleGetError(Lookup(location), false); }
    // A copy of a platform item; no system call.
    FileItem(const UnixPlatform::FileItem& item) : UnixPlatform::FileItem(item) {}
};
