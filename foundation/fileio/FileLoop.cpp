// The portable directory loop: the folder check before the listing, and the portable items.
#include "foundation/fileio/FileLoop.h"

#include "foundation/fileio/UnixFileInfo.h"

void FileLoop::Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool) {
    UnixPlatform::UnixFileInfo info;
    info.Set(folder);
    started_ = info.Exists() && S_ISDIR(info.Mode());
    if (started_) UnixPlatform::FileLoop::Start(folder, false, pattern);
}

const FileItem& FileLoop::operator*() const {
    if (!started_) throw FileLoopUninitialized();
    current_ = FileItem(Current());
    return current_;
}
