// The file-system verbs. Copies move the data in 64 KiB chunks through a reading loop and a
// file writer; nothing is rolled back when an operation fails half-way (a partial copy stays,
// but a moved file's source is deleted only after its copy is complete).
#include "foundation/fileio/UnixFileOperations.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/FileLocationChild.h"
#include "foundation/fileio/FileReadingLoop.h"
#include "foundation/fileio/ThrowFileError.h"
#include "foundation/fileio/UnixFileItem.h"
#include "foundation/fileio/UnixFileWriter.h"
#include "foundation/fileio/UnixFileWritingPath.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace UnixPlatform {

namespace {

constexpr std::size_t copyChunk = 65536;

FileItem StatusOf(const FileLocation& location) {
    FileItem item;
    item.Lookup(location);
    return item;
}

bool IsDirectoryThroughLinks(const FileItem& item) {
    return item.Info().Exists() && S_ISDIR(item.Info().Mode());
}

bool IsRegularThroughLinks(const FileItem& item) {
    return item.Info().Exists() && S_ISREG(item.Info().Mode());
}

// Sets the modification time of `location` to `seconds`, keeping its access time.
void SetModificationSeconds(const FileLocation& location, time_t seconds) {
    const auto path = location.LibPath();
    struct stat status {};
    if (::stat(path.begin(), &status) != 0) ThrowFileError(location, errno);
    const struct timeval times[2] = {{status.st_atime, 0}, {seconds, 0}};
    if (::utimes(path.begin(), times) != 0) ThrowFileError(location, errno);
}

// Copies the content of the regular file `source` into the new file `to`, then gives `to` the
// source's modification time.
void CopyContent(const FileItem& source, const FileLocation& to) {
    FileWritingPath target;
    target.OpenNew(to);
    FileReadingPath input(source.Location(), false);
    std::vector<std::uint8_t> block(copyChunk);
    FileWriter writer(target, 0);
    for (FileReadingLoop loop(Data(block.data(), block.size()), input, 0); loop.Unfinished();
         ++loop)
        writer << *loop;
    input.Close();
    target.Close();
    SetModificationSeconds(to, source.Info().TargetStatus().st_mtime);
}

} // namespace

void DeleteFile(const FileLocation& location) {
    if (location.IsEmpty()) throw FileNotFoundError(location, 0);
    if (::unlink(location.LibPath().begin()) != 0) ThrowFileError(location, errno);
}

void DeleteDirectory(const FileLocation& location) {
    const FileItem item = StatusOf(location);
    if (!IsDirectoryThroughLinks(item)) throw DirectoryNotFoundError(location, 0);
    const auto path = location.LibPath();
    const bool isLink = item.Info().State() == UnixFileInfo::link;
    if ((isLink ? ::unlink(path.begin()) : ::rmdir(path.begin())) != 0)
        ThrowFileError(location, errno);
}

void ForceNonexistence(const FileLocation& location) {
    const FileItem item = StatusOf(location);
    if (!item.Info().Exists()) return;
    if (IsDirectoryThroughLinks(item))
        DeleteDirectory(location);
    else
        DeleteFile(location);
}

void CopyFile(const FileLocation& from, const FileLocation& to) {
    const FileItem source = StatusOf(from);
    if (!IsRegularThroughLinks(source)) throw FileNotFoundError(from, 0);
    if (StatusOf(to).Info().Exists()) throw FileExistsError(to, 0);
    CopyContent(source, to);
}

void MoveFile(const FileLocation& from, const FileLocation& to) {
    const FileItem source = StatusOf(from);
    if (!source.Info().Exists()) throw FileNotFoundError(from, 0);
    RequireNonEmpty(to);
    if (StatusOf(to).Info().Exists()) throw FileFoundError(to, 0);
    if (std::rename(from.LibPath().begin(), to.LibPath().begin()) == 0) return;
    const int error = errno;
    if (error == EXDEV && IsRegularThroughLinks(source)) {
        CopyContent(source, to);
        DeleteFile(from);
        return;
    }
    throw FileMoveError(from, to, error);
}

void ForceMoveFile(const FileLocation& from, const FileLocation& to) {
    const FileItem source = StatusOf(from);
    if (!source.Info().Exists()) throw FileNotFoundError(from, 0);
    const FileItem target = StatusOf(to);
    if (target.Info().Exists()) {
        if (IsRegularThroughLinks(source) != IsRegularThroughLinks(target))
            throw DirectoryFoundError(IsDirectoryThroughLinks(source) ? from : to, 0);
        ForceNonexistence(to);
    }
    MoveFile(from, to);
}

} // namespace UnixPlatform
