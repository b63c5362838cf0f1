// File system values: the statistics, the mount entry, the counts and texts, the listing, and
// the registrations of "filesystem" and its alias "drive".
#include "files/inspectors/filesystems/Filesystem.h"

#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/system/LocalText.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <unistd.h>

#include <optional>
#include <string>

namespace {

// Builds values that describe a mounted file system and answers their properties from what was
// stored at construction. A constructor first reads the statistics if asked, then looks up the
// mount entry unless it was given a name; the property functions take their numbers from the
// stored statvfs and their texts from the entry, and throw NoSuchObject where that part is absent.
// The listing makes such values from a mount table it reads once. The UUID is the exception: it is
// asked of the entry on demand, after a check of the real user id, which the static optional here
// can override.
std::optional<uid_t>& RealUserIdOverride() {
    static std::optional<uid_t> id;
    return id;
}

CopiedUString<UTF8> LocalAsUTF8(const std::string& text) {
    return LocalBytesAsUTF8(text.data(), text.size());
}

inspector_string StringOf(UStringRef<UTF8> text) {
    return AsPlainInspectorString(ConstData(text.begin(), text.end()));
}

// A count as an integer: one whose top bit is set is reported as 0.
integer Reported(std::uint64_t count) {
    // Cast directly, a count of 2^63 or more would come out as a negative integer.
    return integer(static_cast<std::int64_t>(count >> 63 != 0 ? 0 : count));
}

const struct statvfs& StatisticsOf(const filesystem& value) {
    // The statistics start out zeroed, so without this test a value that never read them would
    // report a size of 0 instead of no answer.
    if (!value.StatisticsRead()) throw NoSuchObject();
    return value.Statistics();
}

// A text of the mount entry: none when the entry is not known or the text is empty.
inspector_string EntryText(const filesystem& value, const std::string& text) {
    if (!value.Entry().Found() || text.empty()) throw NoSuchObject();
    return StringOf(LocalAsUTF8(text).Ref());
}

// The empty name is what makes the constructor look up the mount entry, and the entry then
// replaces the unknown type.
filesystem WithStatistics(const FileLocation& location) {
    return filesystem(true, location, MountPointEntry::unknown, UStringRef<UTF8>());
}

} // namespace

filesystem::filesystem(bool readStatistics, const FileLocation& location,
                       MountPointEntry::Type type, const UStringRef<UTF8>& name)
    : location_(location), type_(type), name_(name) {
    // Statistics come first, so a missing path throws before the mount table is consulted.
    if (readStatistics) ReadStatistics();
    FindMountPointEntry();
}

// Used by the listing, which already holds the entry: with a name that is not empty the lookup
// returns at once, and the given entry and type stay as they are.
filesystem::filesystem(bool readStatistics, const FileLocation& location,
                       const MountPointEntry& entry, const UStringRef<UTF8>& name)
    : location_(location), type_(entry.GetType()), name_(name), entry_(entry) {
    if (readStatistics) ReadStatistics();
    FindMountPointEntry();
}

void filesystem::ReadStatistics() {
    UnixPlatform::UnixFileInfo status;
    status.Set(location_);
    if (!status.Exists()) throw NoSuchObject();
    if (::statvfs(location_.LibPath().begin(), &statistics_) != 0) throw NoSuchObject();
    // Set last, so that the flag stands only for a completed statvfs call.
    statisticsRead_ = true;
}

void filesystem::FindMountPointEntry() {
    if (!name_.IsEmpty()) return;
    // The leading colons select the free function; without them the name would mean this member,
    // which takes no argument.
    entry_ = ::FindMountPointEntry(location_);
    // When no entry is found, the name stays empty and the type stays as the caller gave it.
    if (!entry_.Found()) return;
    name_ = LocalAsUTF8(entry_.MountPoint());
    type_ = entry_.GetType();
}

// The types left out are listed without a statvfs call, which on a network mount can block while
// the server does not answer.
bool DriveInspectable(MountPointEntry::Type type) {
    return type == MountPointEntry::removable || type == MountPointEntry::fixed ||
           type == MountPointEntry::unknown;
}

// A restart walks the same entries again from index 0, so mounts made since the first Start are
// not seen by this iterator.
void filesystem_iterator::Start() {
    if (!read_) {
        BuildMountPoints(entries_);
        read_ = true;
    }
    index_ = 0;
}

filesystem filesystem_iterator::Next() {
    if (Finished()) throw NoSuchObject();
    // The index moves on before the value is built, so a constructor that throws cannot make the
    // next call return to the same entry.
    const MountPointEntry& entry = entries_[index_++];
    const CopiedUString<UTF8> mountPoint = LocalAsUTF8(entry.MountPoint());
    const FileLocation location(mountPoint.Ref());
    if (DriveInspectable(entry.GetType())) {
        try {
            return filesystem(true, location, entry, mountPoint.Ref());
        } catch (const NoSuchObject&) {
            // Its statistics cannot be read: listed without them, and the listing goes on.
        }
    }
    // Reached both for types that are not inspected and after a failed read; false keeps the
    // constructor from touching the path's status or statistics again.
    return filesystem(false, location, entry, mountPoint.Ref());
}

filesystem filesystem_of_world(const inspector_string& path) {
    return WithStatistics(FileLocation(path.Text()));
}

// MustExist decides whether statistics are read. A file value that need not exist still gets its
// mount entry looked up, so its name can be answered while its size throws NoSuchObject.
filesystem filesystem_of_file(Of, const file& value) {
    return filesystem(value.MustExist(), value.Location(), MountPointEntry::unknown,
                      UStringRef<UTF8>());
}

filesystem filesystem_of_folder(Of, const folder& value) {
    return filesystem(value.MustExist(), value.Location(), MountPointEntry::unknown,
                      UStringRef<UTF8>());
}

filesystem filesystem_of_device_file(Of, const device_file& value) {
    return WithStatistics(value.Location());
}

filesystem filesystem_of_fifo_file(Of, const fifo_file& value) {
    return WithStatistics(value.Location());
}

filesystem filesystem_of_socket_file(Of, const socket_file& value) {
    return WithStatistics(value.Location());
}

filesystem filesystem_of_symlink(Of, const symbolic_link& link) {
    // statvfs follows symbolic links, so the link's own path would give the file system of its
    // target. For /a/link pointing to /b/x, the path asked about is /a.
    return WithStatistics(link.Location().Parent());
}

inspector_string name_of_filesystem(Of, const filesystem& value) {
    if (value.Name().IsEmpty()) throw NoSuchObject();
    return StringOf(value.Name().Ref());
}

integer size_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    // f_blocks is counted in units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes give
    // 4096000. The conversion to 64 bits has to precede the multiplication where the field types
    // are narrower.
    return Reported(std::uint64_t(s.f_blocks) * s.f_frsize);
}

integer free_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    // f_bfree includes blocks reserved for the superuser, so this can exceed what an ordinary user
    // may still write.
    return Reported(std::uint64_t(s.f_bfree) * s.f_frsize);
}

integer used_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    // With 1000 blocks, 250 of them free and a unit of 4096, this is 750 * 4096 = 3072000.
    // Reserved blocks that are still free do not count as used.
    return Reported((std::uint64_t(s.f_blocks) - s.f_bfree) * s.f_frsize);
}

integer percentfree_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    // Some virtual file systems state no blocks at all; the test prevents a division by zero.
    if (s.f_blocks == 0) return integer(0);
    // Multiplying first keeps the fraction: 250 * 100 / 1000 is 25, while 250 / 1000 * 100 would
    // be 0.
    return Reported(std::uint64_t(s.f_bfree) * 100 / s.f_blocks);
}

integer percentused_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    if (s.f_blocks == 0) return integer(0);
    // Both percentages round down, so they need not add up to 100: 3 blocks with 1 free give 33
    // free and 66 used.
    return Reported((std::uint64_t(s.f_blocks) - s.f_bfree) * 100 / s.f_blocks);
}

integer nodes_of_filesystem(Of, const filesystem& value) {
    return integer(static_cast<std::int64_t>(StatisticsOf(value).f_files));
}

integer freenodes_of_filesystem(Of, const filesystem& value) {
    return integer(static_cast<std::int64_t>(StatisticsOf(value).f_ffree));
}

integer usednodes_of_filesystem(Of, const filesystem& value) {
    const struct statvfs& s = StatisticsOf(value);
    return integer(static_cast<std::int64_t>(std::uint64_t(s.f_files) - s.f_ffree));
}

inspector_string type_of_filesystem(Of, const filesystem& value) {
    // Indexed by the numeric value of the type, so the order here has to follow that of the
    // enumeration; the value 1 gives "DRIVE_FIXED".
    static const char* const texts[] = {"DRIVE_REMOVABLE", "DRIVE_FIXED",  "DRIVE_REMOTE",
                                        "DRIVE_CDROM",     "DRIVE_AUTOFS", "DRIVE_UNKNOWN"};
    const auto type = static_cast<std::int32_t>(value.GetType());
    if (type < 0 || type > 5) throw NoSuchObject();
    return AsPlainInspectorString(ConstData(std::string_view(texts[type])));
}

inspector_string device_name_of_filesystem(Of, const filesystem& value) {
    return EntryText(value, value.Entry().Device());
}

inspector_string fstype_of_filesystem(Of, const filesystem& value) {
    return EntryText(value, value.Entry().TypeName());
}

inspector_string mount_options_of_filesystem(Of, const filesystem& value) {
    return EntryText(value, value.Entry().Options());
}

integer block_size_of_filesystem(Of, const filesystem& value) {
    // The same unit that the space properties multiply by, so block counts and sizes agree.
    return integer(static_cast<std::int64_t>(StatisticsOf(value).f_frsize));
}

inspector_string uuid_of_filesystem(Of, const filesystem& value) {
    // Checked before the entry, so another user gets this error even for a file system without an
    // entry or UUID.
    if (RealUserId() != 0) throw RequiresRootPrivileges();
    if (!value.Entry().Found()) throw NoSuchObject();
    const std::string uuid = value.Entry().UUID();
    if (uuid.empty()) throw NoSuchObject();
    return StringOf(LocalAsUTF8(uuid).Ref());
}

// The real id counts, not the effective one: a set-user-ID root program started by user 1000 is
// still refused the UUID.
uid_t RealUserId() {
    const std::optional<uid_t>& id = RealUserIdOverride();
    return id ? *id : ::getuid();
}

// The initialisers save the earlier override before the body replaces it. hadPrevious_ is needed
// because a saved 0 may be either the superuser's id or the filler for no override.
ScopedRealUserId::ScopedRealUserId(uid_t id)
    : hadPrevious_(RealUserIdOverride().has_value()), previous_(RealUserIdOverride().value_or(0)) {
    RealUserIdOverride() = id;
}

// Nested overrides have to end in reverse order of creation, as local objects do: with 0 set
// inside 1000, the inner one restores 1000 and the outer one then clears the override.
ScopedRealUserId::~ScopedRealUserId() {
    if (hadPrevious_)
        RealUserIdOverride() = previous_;
    else
        RealUserIdOverride().reset();
}

namespace {

using Count = integer (*)(Of, const filesystem&);
using Text = inspector_string (*)(Of, const filesystem&);
using Listing = IteratedPropertyOfWorld<filesystem_iterator, filesystem>;

const Type<filesystem, FingerprintingChoice::notFingerprinted> filesystemValueType;
// Each "filesystem" property has a "drive" twin on the same function, so a change to one
// registration belongs in both. These pass no DependsOnlyOnParameters: their values also draw on
// the mount table and on counts read at that moment.
const Prop filesystemOfWorld("filesystem", "filesystems", &filesystem_of_world);
const Prop driveOfWorld("drive", "drives", &filesystem_of_world);
const Prop filesystemOfFile("filesystem", "filesystems", &filesystem_of_file);
const Prop driveOfFile("drive", "drives", &filesystem_of_file);
const Prop filesystemOfFolder("filesystem", "filesystems", &filesystem_of_folder);
const Prop driveOfFolder("drive", "drives", &filesystem_of_folder);
const Prop filesystemOfDeviceFile("filesystem", "filesystems", &filesystem_of_device_file);
const Prop driveOfDeviceFile("drive", "drives", &filesystem_of_device_file);
const Prop filesystemOfFifoFile("filesystem", "filesystems", &filesystem_of_fifo_file);
const Prop driveOfFifoFile("drive", "drives", &filesystem_of_fifo_file);
const Prop filesystemOfSocketFile("filesystem", "filesystems", &filesystem_of_socket_file);
const Prop driveOfSocketFile("drive", "drives", &filesystem_of_socket_file);
const Prop filesystemOfSymlink("filesystem", "filesystems", &filesystem_of_symlink);
const Prop driveOfSymlink("drive", "drives", &filesystem_of_symlink);
// "name", "volume" and, further down, "mount point" share one function and so give the same text.
const Prop name("name", "names", Text(&name_of_filesystem), DependsOnlyOnParameters);
const Prop volume("volume", "volumes", Text(&name_of_filesystem), DependsOnlyOnParameters);
const Prop size("size", "sizes", Count(&size_of_filesystem), DependsOnlyOnParameters);
const Prop totalSpace("total space", "total spaces", Count(&size_of_filesystem),
                      DependsOnlyOnParameters);
const Prop freeSpace("free space", "free spaces", Count(&free_of_filesystem),
                     DependsOnlyOnParameters);
const Prop usedSpace("used space", "used spaces", Count(&used_of_filesystem),
                     DependsOnlyOnParameters);
const Prop freePercent("free percent", "free percents", Count(&percentfree_of_filesystem),
                       DependsOnlyOnParameters);
const Prop usedPercent("used percent", "used percents", Count(&percentused_of_filesystem),
                       DependsOnlyOnParameters);
const Prop fileCount("file count", "file counts", Count(&nodes_of_filesystem),
                     DependsOnlyOnParameters);
const Prop freeFileCount("free file count", "free file counts", Count(&freenodes_of_filesystem),
                         DependsOnlyOnParameters);
const Prop usedFileCount("used file count", "used file counts", Count(&usednodes_of_filesystem),
                         DependsOnlyOnParameters);
// Gives the DRIVE_ class of the mount, whereas "fstype" and "filesystem type" below give the type
// name from the mount entry.
const Prop type("type", "types", Text(&type_of_filesystem), DependsOnlyOnParameters);
// The same words as the property that takes a path, but without one: this form walks the whole
// mount table.
const Listing filesystems("filesystem", "filesystems", &filesystem_iterator::Start,
                          &filesystem_iterator::Finished, &filesystem_iterator::Next);
const Listing drives("drive", "drives", &filesystem_iterator::Start, &filesystem_iterator::Finished,
                     &filesystem_iterator::Next);
const Prop mountPoint("mount point", "mount points", Text(&name_of_filesystem),
                      DependsOnlyOnParameters);
const Prop deviceName("device name", "device names", Text(&device_name_of_filesystem),
                      DependsOnlyOnParameters);
const Prop fstype("fstype", "fstypes", Text(&fstype_of_filesystem), DependsOnlyOnParameters);
const Prop filesystemType("filesystem type", "filesystem types", Text(&fstype_of_filesystem),
                          DependsOnlyOnParameters);
const Prop mountOption("mount option", "mount options", Text(&mount_options_of_filesystem),
                       DependsOnlyOnParameters);
const Prop blockSize("block size", "block sizes", Count(&block_size_of_filesystem),
                     DependsOnlyOnParameters);
const Prop uuid("uuid", "uuids", Text(&uuid_of_filesystem), DependsOnlyOnParameters);

} // namespace
