// Portable file-system verbs: the empty-location check, then the platform form.
#include "foundation/io/fileio/FileOperations.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileKinds.h"

namespace {

void RequireBothNonEmpty(const FileLocation& from, const FileLocation& to) {
    from.RequireNonEmpty();
    to.RequireNonEmpty();
}

} // namespace

void CreateFile(const FileLocation& location, const UnixPlatform::FileCreatingInfo& info) {
    location.RequireNonEmpty();
    UnixPlatform::CreateFile(location, info);
}

void CreateDirectory(const FileLocation& location,
                     const UnixPlatform::DirectoryCreatingInfo& info) {
    location.RequireNonEmpty();
    UnixPlatform::CreateDirectory(location, info);
}

void CreateDirectoryForUserAppAccess(const FileLocation& location) {
    CreateDirectory(location, UnixPlatform::DirectoryCreatingInfo{0777});
}

void ForceDirectoryExistence(const FileLocation& location,
                             const UnixPlatform::DirectoryCreatingInfo& info) {
    location.RequireNonEmpty();
    UnixPlatform::ForceDirectoryExistence(location, info);
}

void DeleteFile(const FileLocation& location) {
    location.RequireNonEmpty();
    UnixPlatform::DeleteFile(location);
}

void DeleteDirectory(const FileLocation& location) {
    location.RequireNonEmpty();
    UnixPlatform::DeleteDirectory(location);
}

void DeleteContents(const FileLocation& location) {
    location.RequireNonEmpty();
    UnixPlatform::DeleteContents(location);
}

void DeleteRecursive(const FileLocation& location) {
    location.RequireNonEmpty();
    UnixPlatform::DeleteRecursive(location);
}

void ForceNonexistence(const FileLocation& location) {
    location.RequireNonEmpty();
    UnixPlatform::ForceNonexistence(location);
}

void ForceDeleteContents(const FileLocation& location) {
    location.RequireNonEmpty();
    if (UnixPlatform::StatusOf(location).Info().Exists()) UnixPlatform::DeleteContents(location);
}

void ForceDeleteRecursive(const FileLocation& location) {
    location.RequireNonEmpty();
    if (UnixPlatform::StatusOf(location).Info().Exists()) UnixPlatform::DeleteRecursive(location);
}

void MoveFile(const FileLocation& from, const FileLocation& to) {
    RequireBothNonEmpty(from, to);
    UnixPlatform::MoveFile(from, to);
}

void ForceMoveFile(const FileLocation& from, const FileLocation& to) {
    RequireBothNonEmpty(from, to);
    UnixPlatform::ForceMoveFile(from, to);
}

void CopyFile(const FileLocation& from, const FileLocation& to) {
    RequireBothNonEmpty(from, to);
    UnixPlatform::CopyFile(from, to);
}

void ForceCopyFile(const FileLocation& from, const FileLocation& to) {
    RequireBothNonEmpty(from, to);
    if (!UnixPlatform::IsRegularThroughLinks(UnixPlatform::StatusOf(from)))
        throw FileNotFoundError(from, 0);
    UnixPlatform::ForceNonexistence(to);
    UnixPlatform::CopyFile(from, to);
}

void CopyDirectoryContents(const FileLocation& from, const FileLocation& to) {
    RequireBothNonEmpty(from, to);
    UnixPlatform::CopyDirectoryContents(from, to);
}
