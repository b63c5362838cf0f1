// The portable directory loop: the folder check before the listing, and the portable items.
#include "foundation/io/fileio/FileLoop.h"

#include "foundation/io/fileio/UnixFileKinds.h"

bool FileLoop::StartsOn(const FileLocation& folder) {
    started_ = UnixPlatform::IsDirectoryThroughLinks(UnixPlatform::StatusOf(folder));
    return started_;
}

void FileLoop::Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool) {
    if (StartsOn(folder)) UnixPlatform::FileLoop::Start(folder, false, pattern);
}

void FileLoop::InspectorStart(const FileLocation& folder, const UStringRef<UTF8>& pattern,
                              bool checkNames, bool allowBinaryNames, bool allowDanglingLinks) {
    if (StartsOn(folder))
        UnixPlatform::FileLoop::Start(folder, pattern, checkNames, allowBinaryNames,
                                      allowDanglingLinks);
}

const FileItem& FileLoop::operator*() const {
    if (!started_) throw FileLoopUninitialized();
    current_ = FileItem(Current());
    return current_;
}
