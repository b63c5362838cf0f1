// The portable directory loop: the folder check before the listing, and the portable items.
#include "foundation/io/fileio/FileLoop.h"

void FileLoop::Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool) {
    started_ = false;
    UnixPlatform::FileLoop::Start(folder, false, pattern);
    started_ = Listed();
}

void FileLoop::InspectorStart(const FileLocation& folder, const UStringRef<UTF8>& pattern,
                              bool checkNames, bool allowBinaryNames, bool allowDanglingLinks) {
    started_ = false;
    UnixPlatform::FileLoop::Start(folder, pattern, checkNames, allowBinaryNames,
                                  allowDanglingLinks);
    started_ = Listed();
}

const FileItem& FileLoop::operator*() const {
    if (!started_) throw FileLoopUninitialized();
    current_ = FileItem(Current());
    return current_;
}
