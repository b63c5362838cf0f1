// The values of symbolic links and of device, FIFO and socket files, as far as the inspectors
// of this folder and of file systems need them: the values, their types and the phrases that
// find them by path. A "symlink" describes the link itself (its status record allows a dangling
// target); the special files are filesystem objects whose followed type is theirs.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"

class symbolic_link {
public:
    static constexpr const char* inspectorTypeName = "symlink";

    // The link at `location`: NoSuchObject when nothing is there or it is not a symbolic link.
    explicit symbolic_link(const FileLocation& location);

    const FileLocation& Location() const noexcept { return location_; }
    const UnixPlatform::FilesystemInfo& Info() const noexcept { return info_; }

private:
    FileLocation location_;
    UnixPlatform::FilesystemInfo info_;
};

class device_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "device file";
    using filesystem_object::filesystem_object;
};

class fifo_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "fifo file";
    using filesystem_object::filesystem_object;
};

class socket_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "socket file";
    using filesystem_object::filesystem_object;
};

// The lookups by path text: NoSuchObject for "", for nothing there and for another kind.
symbolic_link SymlinkOfWorld(const inspector_string& path);
device_file DeviceFileOfWorld(const inspector_string& path);
fifo_file FifoFileOfWorld(const inspector_string& path);
socket_file SocketFileOfWorld(const inspector_string& path);

inspector_string SymlinkAsString(const symbolic_link& link);
