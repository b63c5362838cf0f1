// The file-system verbs on locations: create files, named pipes and folders; delete files,
// folders, their contents and whole trees; move and copy files and folder trees. Each reads the
// status of its locations first (UnixFileInfo.h): a symbolic link counts as what it points to,
// and a dangling link exists but is neither file nor folder. Deletions never follow links. A
// failed system call throws the mapped file error (ThrowFileError.h). Nothing is rolled back but
// a move across file systems (MoveFile): what any other failing tree operation already deleted,
// copied or created stays.
//
// Every verb walks its paths from descriptors (UnixPathWalk.h) and acts relative to the last
// folder: a symbolic link on the way, or at the end where a verb reads or makes a folder through
// it, is followed only when it is trusted (the process's own user or root owns it; see
// UnixPathWalk.h for a link with several names), and any other link fails the verb with
// SymbolicLinkInTheWay naming the link. New files and folders are created exclusively (never
// through a link planted at the name). The portable forms (FileOperations.h) refuse the empty
// location first.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>

namespace UnixPlatform {

class WalkedEntry;

// The permission bits of a new file; the umask applies to the default only.
struct FileCreatingInfo {
    std::uint32_t mode = 0666;
};

// The permission bits of a new folder, less the umask.
struct DirectoryCreatingInfo {
    std::uint32_t mode = 0777;
};

// Creates an empty regular file where nothing is yet. With the default mode 0666 the umask
// applies; any other mode is given exactly. The empty location throws FileCreateFailed,
// anything already there (a dangling link too) FileFoundError, both code 0.
void CreateFile(const FileLocation& location, const FileCreatingInfo& info);
// Creates a named pipe where nothing is yet (mkfifo; the umask applies); errors as CreateFile.
void CreateFifo(const FileLocation& location, const FileCreatingInfo& info);
// Creates one folder where nothing is yet (the umask applies). The empty location throws
// DirectoryCreateFailed, anything there DirectoryFoundError, both code 0.
void CreateDirectory(const FileLocation& location, const DirectoryCreatingInfo& info);
// Makes sure a folder is there: creates one level when nothing is (a missing parent is the
// system's error), does nothing for a folder (also through a link), and throws FileFoundError
// (code 0) for anything else. The empty location throws EmptyFileLocationError.
void ForceDirectoryExistence(const FileLocation& location, const DirectoryCreatingInfo& info);
// Makes sure a folder is there, creating every missing folder on its path with mode 0777 (less
// the umask). Something other than a folder on the way throws FileFoundError (code 0).
void CreateDirectoryTree(const FileLocation& location);

// Removes a file or link (unlink). The empty location throws FileNotFoundError (code 0).
void DeleteFile(const FileLocation& location);
// Removes one empty folder, or only the link when the location is a symbolic link to a folder.
// A location that is not an existing folder throws DirectoryNotFoundError (code 0).
void DeleteDirectory(const FileLocation& location);
// Removes everything inside a folder and keeps the folder. Links inside are removed, never
// followed, even a link swapped in for a folder while the walk runs (the walk goes by
// descriptor); a location that is itself a link to a folder is left untouched. The empty
// location throws EmptyFileLocationError, one that is not a folder DirectoryNotFoundError
// (code 0).
void DeleteContents(const FileLocation& location);
// DeleteContents, then the folder itself (DeleteDirectory: a link to a folder loses only the
// link).
void DeleteRecursive(const FileLocation& location);
// For tests: `hook` is called with each folder the deletion walk is about to enter, after the
// walk found it to be a folder and before it opens it, so that a test can change the tree at
// that moment. An empty hook (the default) calls nothing.
void SetDeletionDescentHookForTesting(std::function<void(const FileLocation&)> hook);
// Removes whatever single entry is at the location, if anything: a folder through
// DeleteDirectory (so a folder with contents fails), anything else through DeleteFile.
void ForceNonexistence(const FileLocation& location);
// The same for an entry already walked to (UnixPathWalk.h): it acts where the walk found the
// entry, whatever its path names since.
void ForceNonexistence(const WalkedEntry& entry);

// Copies the regular file `from` (through links) to the new file `to`, which gets `from`'s
// permission bits and its modification time in whole seconds. A missing or non-regular source
// throws FileNotFoundError, an existing target FileExistsError (both code 0).
void CopyFile(const FileLocation& from, const FileLocation& to);
// Copies the tree of the folder `from` into `to` (created when missing, with its parents), in one
// walk of bounded stack and descriptors (UnixTreeWalk.h): each sub-folder made in the copy when
// missing (a link standing there is in the way), each other entry copied as CopyFile does
// (retried); links to folders are skipped, a link to a file is copied as the file when it is
// trusted. A source that is not a folder throws DirectoryNotFoundError (code 0).
void CopyDirectoryContents(const FileLocation& from, const FileLocation& to);

// Renames `from` to `to`, which must not exist: nothing at `from` throws FileNotFoundError, the
// empty `to` EmptyFileLocationError, something at `to` FileFoundError (all code 0); a failed
// rename throws FileMoveError naming both. Across file systems the entry is copied and then
// deleted, and arrives whole or not at all: a symbolic link (at `from` or inside a folder)
// arrives as the same link, a regular file with its permission bits and modification time, a
// folder with its permission bits and everything in it. Files and folders are owned by the
// mover; each link keeps the owner and group of the link it stands for, so that a move never makes
// another user's link one that the walks trust.
// The source is removed only once the whole copy is in place and on disk; any failure before
// that removes what was copied, leaves the source as it was and throws FileMoveError naming both,
// with the failure's error number. A named pipe, socket or device cannot be copied (EXDEV).
void MoveFile(const FileLocation& from, const FileLocation& to);
// Puts `from` in the place of `to`: a file replaces a file, a folder an empty folder. Nothing at
// `from` throws FileNotFoundError (code 0); a file meeting a folder throws DirectoryFoundError
// naming the folder (code 0). Then as MoveFile.
void ForceMoveFile(const FileLocation& from, const FileLocation& to);
// The same for entries already walked to (UnixPathWalk.h), the errors naming their locations: a
// caller that holds a folder moves one of its entries to another (EntryIn) whatever the folder's
// path names meanwhile.
void ForceMoveFile(const WalkedEntry& from, const WalkedEntry& to);

} // namespace UnixPlatform
