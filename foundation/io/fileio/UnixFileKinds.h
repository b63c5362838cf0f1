// The status questions the file-system verbs ask before they act: what is at a location, read
// once (UnixFileItem.h), and whether it is a folder or a regular file through symbolic links, or
// a folder that is not itself a link.
#pragma once

#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace UnixPlatform {

// The location looked up; a lookup failure is recorded in the item's state, never thrown.
FileItem StatusOf(const FileLocation& location);

// Something is there and, following links, it is a folder.
bool IsDirectoryThroughLinks(const FileItem& item) noexcept;
// Something is there and, following links, it is a regular file.
bool IsRegularThroughLinks(const FileItem& item) noexcept;
// A folder that is not a symbolic link.
bool IsRealDirectory(const FileItem& item) noexcept;
// A symbolic link, whether its target exists or not.
bool IsSymbolicLink(const FileItem& item) noexcept;

} // namespace UnixPlatform
