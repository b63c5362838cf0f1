// The mounted file systems: the system's mount table read into entries (device, mount point,
// type name, options), each classified by its type name; the entry of the file system that holds
// a location; and a device's UUID through libblkid, which is loaded by name when it is asked for
// and is the only part that needs it. Nothing is cached: every call reads the table again.
//
// On this platform the table is "/proc/self/mounts": one line per mount, fields separated by
// blanks, with a blank, tab, line feed or backslash inside a field written as \040, \011, \012
// or \134.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <vector>

// libblkid cannot be loaded.
class FailedLoadLibblkid : public DebuggableException {};
// libblkid lacks "blkid_get_tag_value".
class BlkIdDlsymFailure : public DebuggableException {};

class MountPointEntry {
public:
    // The numbers are those the file-system inspectors report and test.
    enum Type : std::int32_t {
        removable = 0,
        fixed = 1,
        remote = 2,
        cdrom = 3,
        automounter = 4,
        // Never made from a table line: a file system whose entry has not been looked up.
        unknown = 5,
    };

    // The empty entry: no mount point (Found() is false; the type means nothing).
    MountPointEntry() = default;
    // An entry of the table; the type comes from the type name.
    MountPointEntry(std::string device, std::string mountPoint, std::string typeName,
                    std::string options);
    // A mount point of a known type, the other texts empty.
    MountPointEntry(std::string mountPoint, Type type);

    bool Found() const noexcept { return found_; }
    Type GetType() const noexcept { return type_; }
    // The table's bytes, in the local code page.
    const std::string& MountPoint() const noexcept { return mountPoint_; }
    const std::string& Device() const noexcept { return device_; }
    const std::string& TypeName() const noexcept { return typeName_; }
    const std::string& Options() const noexcept { return options_; }

    // The UUID of the entry's device, empty when libblkid knows none. Loads libblkid on every
    // call: FailedLoadLibblkid when it cannot be loaded, BlkIdDlsymFailure when it lacks the
    // function.
    std::string UUID() const;

private:
    std::string mountPoint_;
    Type type_ = unknown;
    bool found_ = false;
    std::string device_;
    std::string typeName_;
    std::string options_;
};

// The classification of a type name, exact and case-sensitive: "autofs" automounter; a name
// beginning with "nfs" remote; "hsfs", "cdfs", "cdrfs", "subfs" CD-ROM; "pcsf", "fd", "msdos",
// "usbfs", "usbdevfs" removable; anything else fixed.
MountPointEntry::Type DetermineMountPointType(const std::string& typeName);

// Empties `entries`, then appends one entry per line of the table at `table` that names both a
// device and a mount point, in the table's order. A line is ended by CR or LF (bytes after the
// last line end form no entry); every blank or tab starts the next field, so two in a row leave
// an empty field; fields after the fourth are ignored. A table that cannot be opened or read
// throws FileIOError with the table's location and code 0.
void MountedFilesystems(const FileLocation& table, std::vector<MountPointEntry>& entries);
// MountedFilesystems of the system's table (MountTableLocation).
void BuildMountPoints(std::vector<MountPointEntry>& entries);

// The entry of the mounted file system that holds `location`: among the fixed entries, and the
// remote ones whose mount point is the location or one of its folders, the last in table order
// whose mount point is on the location's device. The empty entry when the location does not
// exist (the table is then not read) or no entry holds it. Errors of reading the table pass.
MountPointEntry FindMountPointEntry(const FileLocation& location);

// Whether the file system of "/" has a UUID that libblkid knows; errors of UUID() pass.
bool IsUuidOfRootAvailable();
// The mount table is never taken for a symbolic link here.
bool IsMtabFileASymLink();

// Where the system's mount table is read.
const FileLocation& MountTableLocation();
// The name libblkid is loaded by ("libblkid.so.1").
const std::string& BlkidLibraryName();

// For tests: while one lives, the mount table is read from `table` (libblkid is loaded by
// `name`). Not for concurrent use.
class ScopedMountTable {
public:
    explicit ScopedMountTable(const FileLocation& table);
    ~ScopedMountTable();
    ScopedMountTable(const ScopedMountTable&) = delete;
    ScopedMountTable& operator=(const ScopedMountTable&) = delete;

private:
    FileLocation previous_;
};

class ScopedBlkidLibraryName {
public:
    explicit ScopedBlkidLibraryName(std::string name);
    ~ScopedBlkidLibraryName();
    ScopedBlkidLibraryName(const ScopedBlkidLibraryName&) = delete;
    ScopedBlkidLibraryName& operator=(const ScopedBlkidLibraryName&) = delete;

private:
    std::string previous_;
};
