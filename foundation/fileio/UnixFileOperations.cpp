// Copying and moving. Copies move the data in 64 KiB chunks through a reading loop and a file
// writer. A copy is created exclusively, readable by the owner only, and given the source's
// permission bits and modification time once its content is complete, so that a copy of a
// private file is never readable by others on the way. Nothing is rolled back when an
// operation fails half-way (a partial copy stays), but a moved source is deleted only after its
// copy is complete.
#include "foundation/fileio/UnixFileOperations.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/FileLoop.h"
#include "foundation/fileio/FileReadingLoop.h"
#include "foundation/fileio/FileRetry.h"
#include "foundation/fileio/ThrowFileError.h"
#include "foundation/fileio/UnixFileKinds.h"
#include "foundation/fileio/UnixFileWriter.h"
#include "foundation/fileio/UnixFileWritingPath.h"
#include "foundation/filelocation/UnixFileNameText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace UnixPlatform {

namespace {

constexpr std::size_t copyChunk = 65536;
constexpr mode_t permissionBits = 0777;

// Gives the open copy the source's permission bits and its modification time in whole seconds,
// keeping the access time the copy has.
void FinishCopy(const FileWritingPath& target, const struct stat& source) {
    if (::fchmod(target.Descriptor(), source.st_mode & permissionBits) != 0)
        target.ThrowError(target.Location(), errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {source.st_mtime, 0}};
    if (::futimens(target.Descriptor(), times) != 0) target.ThrowError(target.Location(), errno);
}

// Copies the content of the regular file `source` into the new file `to`.
void CopyContent(const FileItem& source, const FileLocation& to) {
    FileWritingPath target;
    target.OpenNew(to, 0600);
    FileReadingPath input(source.Location(), false);
    std::vector<std::uint8_t> block(copyChunk);
    FileWriter writer(target, 0);
    for (FileReadingLoop loop(Data(block.data(), block.size()), input, 0); loop.Unfinished();
         ++loop)
        writer << *loop;
    input.Close();
    FinishCopy(target, source.Info().TargetStatus());
    target.Close();
}

} // namespace

void CopyFile(const FileLocation& from, const FileLocation& to) {
    const FileItem source = StatusOf(from);
    if (!IsRegularThroughLinks(source)) throw FileNotFoundError(from, 0);
    if (StatusOf(to).Info().Exists()) throw FileExistsError(to, 0);
    CopyContent(source, to);
}

void CopyDirectoryContents(const FileLocation& from, const FileLocation& to) {
    if (!IsDirectoryThroughLinks(StatusOf(from))) throw DirectoryNotFoundError(from, 0);
    CreateDirectoryTree(to);
    for (::FileLoop loop(from, U8(""), false); loop.Unfinished(); ++loop) {
        const std::string& name = loop.CurrentRawName();
        const FileLocation destination = to.Child(
            FileNameToUTF8(UStringRef<Local8Bit>(name.data(), name.data() + name.size())).Ref());
        const FileItem& entry = loop.Current();
        if (IsRealDirectory(entry))
            CopyDirectoryContents(entry.Location(), destination);
        else if (!IsDirectoryThroughLinks(entry))
            CopyFileWithRetry(entry.Location(), destination);
    }
}

void MoveFile(const FileLocation& from, const FileLocation& to) {
    const FileItem source = StatusOf(from);
    if (!source.Info().Exists()) throw FileNotFoundError(from, 0);
    to.RequireNonEmpty();
    if (StatusOf(to).Info().Exists()) throw FileFoundError(to, 0);
    if (std::rename(from.LibPath().begin(), to.LibPath().begin()) == 0) return;
    const int error = errno;
    if (error == EXDEV && IsRegularThroughLinks(source)) {
        CopyContent(source, to);
        DeleteFile(from);
        return;
    }
    if (error == EXDEV && IsDirectoryThroughLinks(source)) {
        CopyDirectoryContents(from, to);
        DeleteRecursive(from);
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
