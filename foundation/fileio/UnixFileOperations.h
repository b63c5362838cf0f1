// The file-system verbs that the rest of this layer's users need so far: delete a file or an
// empty folder, make sure nothing is at a location, copy a file, and move a file (replacing what
// is at the target or not). Each reads the status of its locations first (UnixFileInfo.h): a
// symbolic link counts as what it points to, and a dangling link exists but is neither file nor
// folder. A failed system call throws the mapped file error (ThrowFileError.h).
#pragma once

#include "foundation/filelocation/FileLocation.h"

namespace UnixPlatform {

// Removes a file or link (unlink). The empty location throws FileNotFoundError (code 0).
void DeleteFile(const FileLocation& location);

// Removes one empty folder, or only the link when the location is a symbolic link to a folder.
// A location that is not an existing folder throws DirectoryNotFoundError (code 0).
void DeleteDirectory(const FileLocation& location);

// Removes whatever single entry is at the location, if anything: a folder through
// DeleteDirectory (so a folder with contents fails), anything else through DeleteFile.
void ForceNonexistence(const FileLocation& location);

// Copies the regular file `from` (through links) to the new file `to`, which gets mode 0666 less
// the umask and `from`'s modification time in whole seconds. A missing or non-regular source
// throws FileNotFoundError, an existing target FileExistsError (both code 0).
void CopyFile(const FileLocation& from, const FileLocation& to);

// Renames `from` to `to`, which must not exist: nothing at `from` throws FileNotFoundError, the
// empty `to` EmptyFileLocationError, something at `to` FileFoundError (all code 0); a failed
// rename throws FileMoveError naming both. Across file systems a regular file is copied (as
// CopyFile) and its source deleted; a folder cannot be moved across file systems
// (FileMoveError with EXDEV).
void MoveFile(const FileLocation& from, const FileLocation& to);

// Puts `from` in the place of `to`: a file replaces a file, a folder an empty folder. Nothing at
// `from` throws FileNotFoundError (code 0); a file meeting a folder throws DirectoryFoundError
// naming the folder (code 0). Then as MoveFile.
void ForceMoveFile(const FileLocation& from, const FileLocation& to);

} // namespace UnixPlatform
