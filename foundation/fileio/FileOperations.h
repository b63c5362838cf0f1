// The portable forms of the file-system verbs (UnixFileOperations.h): each refuses the empty
// location with EmptyFileLocationError before it does anything.
#pragma once

#include "foundation/filelocation/FileLocation.h"

// Puts `from` in the place of `to`, replacing a file with a file or an empty folder with a
// folder; see UnixPlatform::ForceMoveFile. Throws a FileIOError on failure.
void ForceMoveFile(const FileLocation& from, const FileLocation& to);
