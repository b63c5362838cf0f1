// The portable forms of the file-system verbs (UnixFileOperations.h): each refuses the empty
// location with EmptyFileLocationError before it does anything, then does what the platform form
// of the same name does.
#pragma once

#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/filelocation/FileLocation.h"

void CreateFile(const FileLocation& location, const UnixPlatform::FileCreatingInfo& info = {});
void CreateDirectory(const FileLocation& location,
                     const UnixPlatform::DirectoryCreatingInfo& info = {});
// CreateDirectory with mode 0777.
void CreateDirectoryForUserAppAccess(const FileLocation& location);
void ForceDirectoryExistence(const FileLocation& location,
                             const UnixPlatform::DirectoryCreatingInfo& info = {});

void DeleteFile(const FileLocation& location);
void DeleteDirectory(const FileLocation& location);
void DeleteContents(const FileLocation& location);
void DeleteRecursive(const FileLocation& location);
void ForceNonexistence(const FileLocation& location);
// DeleteContents when something is at the location; nothing otherwise.
void ForceDeleteContents(const FileLocation& location);
// DeleteRecursive when something is at the location; nothing otherwise.
void ForceDeleteRecursive(const FileLocation& location);

void MoveFile(const FileLocation& from, const FileLocation& to);
void ForceMoveFile(const FileLocation& from, const FileLocation& to);
void CopyFile(const FileLocation& from, const FileLocation& to);
// `from` must be an existing regular file (else FileNotFoundError, code 0); whatever single entry
// is at `to` is removed (ForceNonexistence); then the copy.
void ForceCopyFile(const FileLocation& from, const FileLocation& to);
void CopyDirectoryContents(const FileLocation& from, const FileLocation& to);
