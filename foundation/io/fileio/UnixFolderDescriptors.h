// Walking folders by descriptor rather than by path. Each folder is opened relative to the open
// folder that holds it, with O_NOFOLLOW | O_DIRECTORY, and every entry is looked at, read,
// created or removed relative to its folder's descriptor (the *at system calls). A name swapped
// for a symbolic link while a walk runs is therefore never followed into another part of the
// file system: the walk finds a link where it expected a folder, and fails or treats it as the
// link it is.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace UnixPlatform {

// An open descriptor, closed on destruction; -1 when none.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    ~OwnedDescriptor();
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    // The moved-from descriptor is -1; an assigned-to one closes what it held.
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.descriptor_) {
        other.descriptor_ = -1;
    }
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;

    int Get() const noexcept { return descriptor_; }
    bool IsOpen() const noexcept { return descriptor_ != -1; }
    // Gives the descriptor up to the caller, who closes it (to see the close's error); -1 after.
    int Release() noexcept {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

private:
    int descriptor_;
};

// Opens the folder `name` of the open folder `folder` (AT_FDCWD: `name` is a path) to read its
// entries, never through a symbolic link at `name` unless `followLink`. -1 with errno on failure:
// ELOOP or ENOTDIR for a link, ENOTDIR for anything else that is not a folder.
int OpenFolderAt(int folder, const char* name, bool followLink = false);

// For tests: `hook` sees the name of every folder OpenFolderAt opens, before it is opened (none
// once it is empty), so that a test can count what a walk opens.
void SetFolderOpenHookForTesting(std::function<void(const char* name)> hook);

// Opens the folder at `path` to read its entries, following a symbolic link at the path itself as
// a folder's own loop does. Anything but a folder fails with ENOTDIR without waiting on it (a
// named pipe is never opened). -1 with errno on failure.
int OpenFollowedFolder(const char* path);

// Looks at the entry `name` of the open folder `folder` (AT_FDCWD: `name` is a path) without
// opening what is there: an O_PATH open, which runs no device's open and waits for no named pipe's
// writer, and its status into `status`. A symbolic link at `name` is followed when `followLink`,
// otherwise the link itself is what is looked at. The descriptor (close-on-exec), which serves
// only to look (fstat, fstatfs) and to reopen; -1 with errno on failure.
int OpenToLookAt(int folder, const char* name, bool followLink, struct stat& status);
// Opens the file that `looked` (from OpenToLookAt) holds for reading, through /proc/self/fd: the
// very file looked at, whatever its name leads to by now. Only for a regular file. The open does
// not wait (O_NONBLOCK: a lease another process holds on the file is no reason to wait either);
// the descriptor is close-on-exec and stays non-blocking. -1 with errno on failure.
int ReopenToRead(int looked);
// Both steps for a regular file: the descriptor ReopenToRead gives, with the status of what was
// there in `status`; -1 with errno on failure: ELOOP for a link at `name` not followed, EINVAL
// for anything else that is no regular file.
int OpenRegularToReadAt(int folder, const char* name, bool followLink, struct stat& status);

// The names in the open folder `folder` ("." and ".." left out), in the order the system lists
// them. A failure throws the mapped file error naming `location`, the folder's location.
std::vector<std::string> FolderEntryNames(int folder, const FileLocation& location);
// The same, with the location made only for a failure.
std::vector<std::string> FolderEntryNames(int folder,
                                          const std::function<FileLocation()>& location);
// Gives each entry of the open folder `folder` ("." and ".." left out) to `visit` with the kind
// the listing reports (a d_type of dirent.h: DT_UNKNOWN where the file system tells none), in the
// order the system lists them. A failure throws as FolderEntryNames does.
void VisitFolderEntries(int folder, const std::function<FileLocation()>& location,
                        const std::function<void(const char* name, unsigned char kind)>& visit);

// The deletions by descriptor (UnixFileDeletion.cpp), in one walk of bounded stack and
// descriptors (UnixTreeWalk.h) that never follows a link: a link, also one swapped in for a
// folder while the walk runs, is removed as an entry. `location` names the entry in errors;
// entries that vanish meanwhile are no error. A folder of the tree moved elsewhere while the walk
// runs stops it with FolderMovedError.
//
// Removes the entry `name` of the open folder `folder`: a folder with everything in it, anything
// else (a link too) as one entry.
void RemoveTreeAt(int folder, const std::string& name, const FileLocation& location);
// Removes every entry of the open folder `folder` and keeps the folder.
void DeleteContentsAt(int folder, const FileLocation& location);
// Empties and removes the folder `name` of the open folder `folder`. False when what is there is
// not a folder (a link swapped in since it was looked at): the caller removes it as an entry. A
// folder that vanished meanwhile counts as removed.
bool DeleteFolderAt(int folder, const std::string& name, const FileLocation& location);

// The location of the entry `name` of the folder at `folder`, for messages: a text location when
// the name is UTF-8, a binary one otherwise.
FileLocation EntryLocation(const FileLocation& folder, const std::string& name);
// Whether `location` is an entry right in `folder`: its name there (never empty, "." or "..")
// goes to `name`. False for a location without a folder above it ("/").
bool EntryNameIn(const FileLocation& folder, const FileLocation& location, std::string& name);

} // namespace UnixPlatform
