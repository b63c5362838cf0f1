// Permission bits, owners and kinds of what is at a location, and the free space of the file
// system that holds it.
//
// The process umask is read without changing it (from /proc/self/status), since setting it even
// for a moment would change the mode of files that other threads create meanwhile.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <sys/types.h>

#include <cstdint>

namespace UnixPlatform {

// The process's file-mode creation mask.
mode_t ProcessUmask();

// Takes the write bits 0222 away (true) or adds them less the umask (false). The empty location
// does nothing; a failed stat or chmod throws the mapped file error.
void SetFileReadOnly(const FileLocation& location, bool readOnly);
// Adds the execute bits 0111 less the umask (true) or takes them away (false).
void SetFileExecutable(const FileLocation& location, bool executable);
// chmod and chown; a failure throws the mapped file error.
void Chmod(const FileLocation& location, unsigned long mode);
void Chown(const FileLocation& location, unsigned uid, unsigned gid);

} // namespace UnixPlatform

// The portable forms refuse the empty location with EmptyFileLocationError.
void SetFileReadOnly(const FileLocation& location, bool readOnly);
void SetFileExecutable(const FileLocation& location, bool executable);

// Whether a regular file, or a folder, is at the location, following links; a dangling link is
// neither. Nothing there throws InvalidStats.
bool IsFile(const FileLocation& location);
bool IsDirectory(const FileLocation& location);
// Whether the process may not write the location: false when it may, true when the system
// refuses (EACCES, EROFS). The empty location throws EmptyFileLocationError, any other failure
// the mapped file error (FileNotFoundError for a missing path).
bool IsReadOnly(const FileLocation& location);

// The bytes free on the file system that holds the location (free blocks times fragment size);
// all bits set when it cannot be known.
std::uint64_t CalculateFreeSpace(const FileLocation& location);
// The same for the file system of the open descriptor `descriptor` (a folder held open), with
// nothing to walk: what a caller that asks again and again about one folder uses.
std::uint64_t CalculateFreeSpaceAt(int descriptor);
