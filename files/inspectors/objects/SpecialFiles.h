// The values of symbolic links and of device, FIFO and socket files. A "symlink" describes the
// link itself (its status record allows a dangling target, its own times, owner and link count
// come from the link's entry); the special files are filesystem objects whose followed type is
// theirs, so a link to a device is a "device file" under the link's own path.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "files/inspectors/objects/FolderItemIterator.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <type_traits>

class symbolic_link {
public:
    static constexpr const char* inspectorTypeName = "symlink";

    // The link at `location`: NoSuchObject when nothing is there, it is not a symbolic link or
    // its text cannot be read.
    explicit symbolic_link(const FileLocation& location);
    // The same for the entry `name` of the open folder `folder`, which holds it, looked at
    // relative to the folder.
    symbolic_link(const FileLocation& location, int folder, const char* name);

    const FileLocation& Location() const noexcept { return location_; }
    const UnixPlatform::FilesystemInfo& Info() const noexcept { return info_; }

private:
    // NoSuchObject unless the status read is a link's.
    void RequireLink() const;

    FileLocation location_;
    UnixPlatform::FilesystemInfo info_;
};

class device_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "device file";
    using filesystem_object::filesystem_object;
    // A character or block device.
    static bool IsOfType(mode_t typeBits) { return typeBits == S_IFCHR || typeBits == S_IFBLK; }
};

class fifo_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "fifo file";
    using filesystem_object::filesystem_object;
    static bool IsOfType(mode_t typeBits) { return typeBits == S_IFIFO; }
};

class socket_file : public filesystem_object {
public:
    static constexpr const char* inspectorTypeName = "socket file";
    using filesystem_object::filesystem_object;
    static bool IsOfType(mode_t typeBits) { return typeBits == S_IFSOCK; }
};

// The lookups of a link: by path (text or bytes; NoSuchObject for an empty one), by name in a
// folder, by path with a text encoding attached to its location (no emptiness check: an empty
// path finds nothing), at the location of a filesystem object, and afresh at a link's location.
symbolic_link SymlinkOfWorld(const inspector_string& path);
symbolic_link SymlinkOfWorldBinary(const binary_string& path);
symbolic_link SymlinkOfFolder(const inspector_string& name, Of, const folder& parent);
symbolic_link SymlinkOfFolderBinary(const binary_string& name, Of, const folder& parent);
symbolic_link SymlinkOfEncoding(const inspector_string& path, Of, const encoding& textEncoding);
symbolic_link SymlinkOfEncodingBinary(const binary_string& path, Of, const encoding& textEncoding);
symbolic_link SymlinkFromFilesystemObj(const filesystem_object& object);
symbolic_link SymlinkFromSymlink(const symbolic_link& link);

// What a link leads to, under the link's own location (so keeping a byte path and an encoding):
// NoSuchObject when it dangles or leads to another kind of object.
file FileFromSymbolicLink(const symbolic_link& link);
folder FolderFromSymbolicLink(const symbolic_link& link);
device_file DeviceFileFromSymbolicLink(const symbolic_link& link);
fifo_file FifoFileFromSymbolicLink(const symbolic_link& link);
socket_file SocketFileFromSymbolicLink(const symbolic_link& link);

inspector_string SymlinkAsString(const symbolic_link& link);
binary_string SymlinkAsBinaryString(const symbolic_link& link);

inspector_string NameOfSymlink(Of, const symbolic_link& link);
inspector_string PathOfSymlink(Of, const symbolic_link& link);
// The folder holding the link, looked up now: NoSuchObject for a link at "/" and when that
// folder is gone or no folder.
folder ParentFolderOfSymlink(Of, const symbolic_link& link);
inspector_string LocationOfSymlink(Of, const symbolic_link& link);
inspector_string ValueOfSymlink(Of, const symbolic_link& link);
// True when the link's target could be read when the value was made.
boolean ValueAccessibleOfSymlink(Of, const symbolic_link& link);

// The link's own entry: times, owner, group and hard-link count. A user or group without an
// entry has no name.
moment ModificationTimeOfSymlink(Of, const symbolic_link& link);
moment AccessedTimeOfSymlink(Of, const symbolic_link& link);
moment ChangeTimeOfSymlink(Of, const symbolic_link& link);
inspector_string UserNameOfSymlink(Of, const symbolic_link& link);
inspector_string GroupNameOfSymlink(Of, const symbolic_link& link);
integer UIDOfSymlink(Of, const symbolic_link& link);
integer GIDOfSymlink(Of, const symbolic_link& link);
integer LinkCountOfSymlink(Of, const symbolic_link& link);

// The special files: at a filesystem object's location (read afresh), by path (NoSuchObject for
// ""), by name in a folder, and at a link's path text. Each follows links and insists on its own
// type.
device_file DeviceFileFromFilesystemObj(const filesystem_object& object);
device_file DeviceFileOfWorld(const inspector_string& path);
device_file DeviceFileOfFolder(const inspector_string& name, Of, const folder& parent);
device_file DeviceFileFromSymlink(const symbolic_link& link);
fifo_file FifoFileFromFilesystemObj(const filesystem_object& object);
fifo_file FifoFileOfWorld(const inspector_string& path);
fifo_file FifoFileOfFolder(const inspector_string& name, Of, const folder& parent);
fifo_file FifoFileFromSymlink(const symbolic_link& link);
socket_file SocketFileFromFilesystemObj(const filesystem_object& object);
socket_file SocketFileOfWorld(const inspector_string& path);
socket_file SocketFileOfFolder(const inspector_string& name, Of, const folder& parent);
socket_file SocketFileFromSymlink(const symbolic_link& link);

// "char" for a character device, "block" otherwise.
inspector_string DeviceType(Of, const device_file& device);
// The device's numbers, split as this host splits a device number.
integer Major(Of, const device_file& device);
integer Minor(Of, const device_file& device);
integer MajorOfDeviceNumber(dev_t number);
integer MinorOfDeviceNumber(dev_t number);

// The entries that the folder listings of links and special files give.
// Symbolic links, dangling ones included; an entry without status fails the listing.
struct symlink_visitor {
    static constexpr bool listsDanglingLinks = true;
    static bool Qualifies(const FileItem& item) {
        item.IsFile(); // throws FileItemError for an entry whose status could not be read
        const std::int32_t kind = item.Info().State();
        return kind == FileStats::link || kind == FileStats::danglingLink;
    }
    static bool Passes(const symbolic_link&) { return true; }
};

// Special files of type T, links to them included; dangling links are skipped.
template <class T>
struct special_file_visitor {
    static constexpr bool listsDanglingLinks = true;
    static bool Qualifies(const FileItem& item) {
        if constexpr (std::is_same_v<T, device_file>)
            return item.IsDev();
        else if constexpr (std::is_same_v<T, fifo_file>)
            return item.IsFifo();
        else
            return item.IsSocket();
    }
    static bool Passes(const T& value) {
        return value.Info().State() != FileStats::danglingLink &&
               T::IsOfType(value.Info().Stats().targetStatus.st_mode & S_IFMT);
    }
};
