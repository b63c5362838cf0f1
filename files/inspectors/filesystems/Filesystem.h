// filesystem: the relevance "filesystem" (alias "drive"), one mounted file system: the path it
// was reached from, its mount table entry (mount point, device, type and options), its UUID, and
// the space and file-node counts of the file system statistics. A value made from an existing
// path reads the statistics then; one made from an object that need not exist, or listed as a
// remote, CD-ROM or automounted file system, answers only the mount entry's properties.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "files/inspectors/objects/SpecialFiles.h"
#include "files/mounts/MountedFilesystems.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Integer.h"

#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

// A property that only the superuser may read was asked for by another user.
class RequiresRootPrivileges : public DebuggableException {};

class filesystem {
public:
    static constexpr const char* inspectorTypeName = "filesystem";

    // With `readStatistics`, reads the location's status and the file system statistics, and
    // throws NoSuchObject when the location does not exist or the statistics cannot be read.
    // Without a name the mount entry is looked up (FindMountPointEntry); a value made with a
    // name already carries its entry.
    filesystem(bool readStatistics, const FileLocation& location, MountPointEntry::Type type,
               const UStringRef<UTF8>& name);
    filesystem(bool readStatistics, const FileLocation& location, const MountPointEntry& entry,
               const UStringRef<UTF8>& name);

    const FileLocation& Location() const noexcept { return location_; }
    MountPointEntry::Type GetType() const noexcept { return type_; }
    // The mount point in UTF-8; empty while no entry is known.
    const CopiedUString<UTF8>& Name() const noexcept { return name_; }
    bool StatisticsRead() const noexcept { return statisticsRead_; }
    const struct statvfs& Statistics() const noexcept { return statistics_; }
    const MountPointEntry& Entry() const noexcept { return entry_; }

private:
    void ReadStatistics();
    // Looks the entry up unless the value has a name.
    void FindMountPointEntry();

    FileLocation location_;
    MountPointEntry::Type type_;
    CopiedUString<UTF8> name_;
    struct statvfs statistics_ {};
    bool statisticsRead_ = false;
    MountPointEntry entry_;
};

// Removable, fixed and unknown file systems have their statistics read when listed.
bool DriveInspectable(MountPointEntry::Type type);

// The state of the listing of every mounted file system, in table order.
class filesystem_iterator {
public:
    // Reads the mount table the first time only.
    void Start();
    bool Finished() { return index_ >= entries_.size(); }
    // The next entry's file system; one whose statistics cannot be read comes without them.
    // NoSuchObject when finished.
    filesystem Next();

private:
    std::vector<MountPointEntry> entries_;
    std::size_t index_ = 0;
    bool read_ = false;
};

filesystem filesystem_of_world(const inspector_string& path);
filesystem filesystem_of_file(Of, const file& value);
filesystem filesystem_of_folder(Of, const folder& value);
filesystem filesystem_of_device_file(Of, const device_file& value);
filesystem filesystem_of_fifo_file(Of, const fifo_file& value);
filesystem filesystem_of_socket_file(Of, const socket_file& value);
// The file system holding the link itself: that of its folder.
filesystem filesystem_of_symlink(Of, const symbolic_link& link);

// The properties of a file system; NoSuchObject where they have no value (see the registrations).
inspector_string name_of_filesystem(Of, const filesystem& value);
integer size_of_filesystem(Of, const filesystem& value);
integer free_of_filesystem(Of, const filesystem& value);
integer used_of_filesystem(Of, const filesystem& value);
integer percentfree_of_filesystem(Of, const filesystem& value);
integer percentused_of_filesystem(Of, const filesystem& value);
integer nodes_of_filesystem(Of, const filesystem& value);
integer freenodes_of_filesystem(Of, const filesystem& value);
integer usednodes_of_filesystem(Of, const filesystem& value);
inspector_string type_of_filesystem(Of, const filesystem& value);
inspector_string device_name_of_filesystem(Of, const filesystem& value);
inspector_string fstype_of_filesystem(Of, const filesystem& value);
inspector_string mount_options_of_filesystem(Of, const filesystem& value);
integer block_size_of_filesystem(Of, const filesystem& value);
// RequiresRootPrivileges unless the process's real user is the superuser; then the UUID that
// libblkid knows (FailedLoadLibblkid, BlkIdDlsymFailure pass).
inspector_string uuid_of_filesystem(Of, const filesystem& value);

// The process's real user id, as "uuid" asks it.
uid_t RealUserId();

// For tests: while one lives, RealUserId answers `id`.
class ScopedRealUserId {
public:
    explicit ScopedRealUserId(uid_t id);
    ~ScopedRealUserId();
    ScopedRealUserId(const ScopedRealUserId&) = delete;
    ScopedRealUserId& operator=(const ScopedRealUserId&) = delete;

private:
    bool hadPrevious_;
    uid_t previous_;
};
