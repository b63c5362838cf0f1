// Walking a path to the entry it names, one folder at a time from descriptors, as every
// file-system verb does before it acts (UnixFileOperations.h). The walk starts at '/' (or the
// current folder for a relative path) and opens each folder relative to the one before it with
// O_PATH | O_NOFOLLOW, so that it sees a symbolic link as the link it is; the verb then acts on the
// entry relative to the last folder's descriptor (mkdirat, unlinkat, renameat, openat). What a
// verb does therefore happens where the path leads at the moment of the walk, and a name swapped
// for a link meanwhile is never followed.
//
// The agent runs as root and the paths it is given may pass through folders of other users, who
// could plant a link there to lead root's writes and deletions into a folder of root's. So a link,
// at any depth, is followed only when it is trusted: when the process's own user or root owns the
// link. The folder holding a link does not make it trusted (root may have moved another user's
// link into a folder of its own). A trusted link with more than one name may be another user's
// hard link to it, so it is trusted only in a folder that belongs to the process's own user or
// root and that nobody else may write in. Root's own links, such as /var/run, are followed; any
// other link fails the walk with SymbolicLinkInTheWay naming the link, whatever the kernel's
// protected_symlinks and protected_hardlinks say. A walk follows at most 40 links (ELOOP).
//
// The last name of a path is taken as it is (LastLink::Kept: a deletion, a move, an exclusive
// creation act on a link there, not on what it leads to) or followed under the same rule
// (LastLink::Followed). "." and ".." are resolved as the walk goes (".." of '/' is '/'), empty
// components are skipped, and a path that ends in '/' names a folder, so a link at its last name
// is followed as one on the way would be.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace UnixPlatform {

// What the walk does with a symbolic link at the path's last name.
enum class LastLink {
    // The entry is the link itself.
    Kept,
    // A trusted link is followed to what it leads to, an untrusted one refused.
    Followed,
};

// What the walk does with a missing folder on the way.
enum class MissingFolders {
    // Fails with the system's error (FileNotFoundError).
    Refused,
    // Makes it (mode 0777 less the umask). A folder missing where a link leads is not made: the
    // link stands where a folder was wanted (FileFoundError, code 0).
    Created,
};

// Whether the link with the status `link`, standing in the folder with the status `folder`, may
// be followed by this process (see above): its owner is trusted, and a link with other names
// stands in a trusted folder that nobody else may write.
bool MayFollowLink(const struct stat& link, const struct stat& folder) noexcept;

// The entry a walked path names: the open folder that holds it (a descriptor opened with O_PATH,
// good for the *at system calls) and its name there. The name is "." when the path names a folder
// without naming it in a folder above ("/", "a/..").
class WalkedEntry {
public:
    WalkedEntry(OwnedDescriptor folder, std::string name, ::FileLocation location,
                bool dangling) noexcept;

    int Folder() const noexcept { return folder_.Get(); }
    // The name as the system knows it (NUL-terminated bytes).
    const char* Name() const noexcept { return name_.c_str(); }
    const std::string& NameBytes() const noexcept { return name_; }
    // The location the walk was asked for, which every error of the verbs names.
    const ::FileLocation& Location() const noexcept { return location_; }
    // True when the path's last name is a trusted link that leads nowhere (to nothing, through a
    // file, or round in a loop) and LastLink::Followed was asked: the entry is then that link.
    bool Dangling() const noexcept { return dangling_; }

    // The status of the entry itself (a link's own): false when nothing is there. Any other
    // failure throws the mapped file error naming Location().
    bool LookUp(struct stat& status) const;
    bool Exists() const;
    // The status of what a link at the name leads to, or of the entry when it is no link: false
    // when nothing is there or a link leads nowhere. For questions of kind only: it follows the
    // link without asking whether it is trusted.
    bool LookUpThrough(struct stat& status) const;

private:
    OwnedDescriptor folder_;
    std::string name_;
    ::FileLocation location_;
    bool dangling_;
};

// Walks to the entry that `location` names. The empty location throws EmptyFileLocationError; a
// missing or non-folder component on the way throws the mapped error naming `location`
// (FileNotFoundError, DirectoryNotFoundError), an untrusted link SymbolicLinkInTheWay naming the
// link (code ELOOP). A missing last name is no error: the entry is where it would be.
WalkedEntry WalkTo(const ::FileLocation& location, LastLink last,
                   MissingFolders missing = MissingFolders::Refused);
// The same, for a caller that reads a path that cannot be walked (a missing folder, a file on the
// way) as nothing there, as a status lookup would: no entry instead of the mapped error. An
// untrusted link still throws SymbolicLinkInTheWay.
std::optional<WalkedEntry> WalkToIfThere(const ::FileLocation& location, LastLink last);
// The same for the bytes `path` (as the system takes them), `location` being named in errors.
WalkedEntry WalkPath(std::string_view path, const ::FileLocation& location, LastLink last,
                     MissingFolders missing = MissingFolders::Refused);

// The entry `name` of the open folder `folder`, as a walk to `location` would find it there; the
// entry holds a duplicate of the descriptor, which stays the caller's. For a caller that holds a
// folder and acts on several of its entries, whatever its path names meanwhile. A descriptor
// that cannot be duplicated throws the mapped error naming `location`.
WalkedEntry EntryIn(int folder, std::string name, ::FileLocation location);

// For tests: `hook` sees the path of every walk before it starts (none once it is empty), so that
// a test can count what an operation walks.
void SetPathWalkHookForTesting(std::function<void(std::string_view path)> hook);

// Opens the folder `folder` names (a link at its end followed when trusted) to read its entries.
// Errors as WalkTo; nothing there throws FileNotFoundError, no folder there
// DirectoryNotFoundError, a link swapped in since the walk SymbolicLinkInTheWay.
OwnedDescriptor OpenWalkedFolder(const ::FileLocation& folder);
// Makes an unnamed file (O_TMPFILE, read and write, `mode`) in the folder `folder` names, reached
// as OpenWalkedFolder reaches it; the file goes with its last descriptor. Errors as
// OpenWalkedFolder; a file system without unnamed files throws the mapped error.
OwnedDescriptor OpenUnnamedFileIn(const ::FileLocation& folder, mode_t mode);
// Opens the regular file `location` names with the open(2) `flags` (O_CREAT with `mode`) as
// OpenRegularFileAt does (UnixFileWritingPath.h): looked at before it is opened, never through a
// link at the entry itself (one there, which LastLink::Followed has not resolved, throws
// SymbolicLinkInTheWay), and, to be written, a file no other name shares (FileWithOtherNames).
// Anything that is no regular file is never opened: FileIOError, code EINVAL. Other failures
// throw the mapped file error. The descriptor is blocking.
OwnedDescriptor OpenWalkedEntry(const ::FileLocation& location, LastLink last, int flags,
                                mode_t mode = 0);
// Opens the regular file `location` names for reading (its descriptor also serves fchmod and
// fchown), looked at before anything is opened (OpenRegularToReadAt, UnixFolderDescriptors.h):
// never through a link at the entry itself (SymbolicLinkInTheWay, as above), and anything but a
// regular file, never opened, throws FileIOError with EINVAL. `status` is the file's. The
// descriptor stays non-blocking. Other failures throw the mapped file error.
OwnedDescriptor OpenWalkedRegularFile(const ::FileLocation& location, LastLink last,
                                      struct stat& status);

} // namespace UnixPlatform
