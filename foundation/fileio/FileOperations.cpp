// Portable file-system verbs: the empty-location check, then the platform form.
#include "foundation/fileio/FileOperations.h"

#include "foundation/fileio/FileLocationChild.h"
#include "foundation/fileio/UnixFileOperations.h"

void ForceMoveFile(const FileLocation& from, const FileLocation& to) {
    RequireNonEmpty(from);
    RequireNonEmpty(to);
    UnixPlatform::ForceMoveFile(from, to);
}
