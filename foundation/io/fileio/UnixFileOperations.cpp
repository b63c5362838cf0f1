// Copying and moving, relative to the folders that the walks to source and target reached
// (UnixPathWalk.h): a copy reads its source through a trusted link at its end and never writes
// through one, a move takes the entry itself. Copies move the data in 64 KiB chunks. A copy is
// created exclusively, readable by the owner only, and given the source's permission bits and
// modification time once its content is complete, so that a copy of a private file is never
// readable by others on the way. Nothing is rolled back when a copy fails half-way (a partial
// copy stays).
//
// A move to another file system copies and then deletes, and arrives whole or not at all: the
// source is walked by descriptor (UnixFolderDescriptors.h), links are copied as links (with their
// owners), folders are made private while they fill and get their permission bits through their
// own descriptors once everything is in place, the copy is flushed to disk, and only then is the
// source removed.
// Any failure on the way removes what was copied and leaves the source as it was.
#include "foundation/io/fileio/UnixFileOperations.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/filelocation/UnixFileNameText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace UnixPlatform {

namespace {

constexpr std::size_t copyChunk = 65536;
constexpr mode_t permissionBits = 0777;

// Gives the open copy `descriptor` (at `location`) the source's permission bits and its
// modification time in whole seconds, keeping the access time the copy has.
void FinishCopy(int descriptor, const FileLocation& location, const struct stat& source) {
    if (::fchmod(descriptor, source.st_mode & permissionBits) != 0)
        ThrowFileError(FileErrorMapping::WritingPath, location, errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {source.st_mtime, 0}};
    if (::futimens(descriptor, times) != 0)
        ThrowFileError(FileErrorMapping::WritingPath, location, errno);
}

// What a copy copies: the entry `fromName` of the open folder `fromFolder` to the new entry
// `toName` of the open folder `toFolder`. Below the top of a move's copy both names are the same.
struct MoveCopy {
    int fromFolder;
    std::string fromName;
    int toFolder;
    std::string toName;
    FileLocation from; // for messages
    FileLocation to;
    std::string inside; // the path below the top of the copy; empty at the top
};

// A folder of the copy and the permission bits it gets once the whole copy is in place.
struct CopiedFolder {
    std::string inside;
    mode_t mode;
};

// What a move across file systems has made so far.
struct MoveState {
    std::vector<CopiedFolder> folders;
    // Whether the top of the copy was created by the move (only then is it taken away again
    // after a failure: what another process put at the name meanwhile is not the move's).
    bool topCreated = false;

    void Created(const MoveCopy& copy) {
        if (copy.inside.empty()) topCreated = true;
    }
};

// Copies the bytes of the open file `from` into the open file `to`.
void CopyBytes(int from, int to, const MoveCopy& copy) {
    std::vector<char> block(copyChunk);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got == 0) return;
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(FileErrorMapping::Reader, copy.from, errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(to, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ThrowFileError(FileErrorMapping::Writer, copy.to, put < 0 ? errno : EIO);
            done += put;
        }
    }
}

void CopyRegularAt(const MoveCopy& copy, MoveState& state) {
    // Not blocked by a named pipe swapped in since the source was looked at: it is refused below.
    const OwnedDescriptor source(::openat(copy.fromFolder, copy.fromName.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.IsOpen()) ThrowFileError(copy.from, errno);
    struct stat status {};
    if (::fstat(source.Get(), &status) != 0) ThrowFileError(copy.from, errno);
    // Something other than the file looked at is there now: not what was to be moved.
    if (!S_ISREG(status.st_mode)) throw FileCopyError(copy.from, EXDEV);
    const OwnedDescriptor target(::openat(copy.toFolder, copy.toName.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0600));
    if (!target.IsOpen()) ThrowFileError(FileErrorMapping::WritingPath, copy.to, errno);
    state.Created(copy);
    CopyBytes(source.Get(), target.Get(), copy);
    FinishCopy(target.Get(), copy.to, status);
}

// Makes the link anew; `status` is the moved link's own.
void CopyLinkAt(const MoveCopy& copy, const struct stat& status, MoveState& state) {
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t size =
        ::readlinkat(copy.fromFolder, copy.fromName.c_str(), text.data(), text.size());
    if (size < 0) ThrowFileError(copy.from, errno);
    if (static_cast<std::size_t>(size) >= text.size()) throw FileCopyError(copy.from, ENAMETOOLONG);
    text[static_cast<std::size_t>(size)] = '\0';
    if (::symlinkat(text.data(), copy.toFolder, copy.toName.c_str()) != 0)
        ThrowFileError(copy.to, errno);
    state.Created(copy);
    // The new link is the mover's: it gets the moved link's owner back, or the move fails (and
    // is undone), since a link of root's that another user made would be trusted.
    if (::fchownat(copy.toFolder, copy.toName.c_str(), status.st_uid, status.st_gid,
                   AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(FileErrorMapping::WritingPath, copy.to, errno);
}

void CopyEntryAt(const MoveCopy& copy, MoveState& state);

void CopyFolderAt(const MoveCopy& copy, mode_t mode, MoveState& state) {
    const OwnedDescriptor source(OpenFolderAt(copy.fromFolder, copy.fromName.c_str()));
    if (!source.IsOpen()) ThrowFileError(copy.from, errno);
    // Private while it fills; its own bits come when the whole copy is in place.
    if (::mkdirat(copy.toFolder, copy.toName.c_str(), 0700) != 0) ThrowFileError(copy.to, errno);
    state.Created(copy);
    state.folders.push_back({copy.inside, mode});
    const OwnedDescriptor target(OpenFolderAt(copy.toFolder, copy.toName.c_str()));
    if (!target.IsOpen()) ThrowFileError(copy.to, errno);
    for (const std::string& name : FolderEntryNames(source.Get(), copy.from))
        CopyEntryAt({source.Get(), name, target.Get(), name, EntryLocation(copy.from, name),
                     EntryLocation(copy.to, name),
                     copy.inside.empty() ? name : copy.inside + "/" + name},
                    state);
}

void CopyEntryAt(const MoveCopy& copy, MoveState& state) {
    struct stat status {};
    if (::fstatat(copy.fromFolder, copy.fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(copy.from, errno);
    if (S_ISDIR(status.st_mode))
        CopyFolderAt(copy, status.st_mode & permissionBits, state);
    else if (S_ISLNK(status.st_mode))
        CopyLinkAt(copy, status, state);
    else if (S_ISREG(status.st_mode))
        CopyRegularAt(copy, state);
    else
        // Named pipes, sockets and devices have no content that a copy could carry.
        throw FileCopyError(copy.from, EXDEV);
}

// Gives the copied folders their permission bits, the deepest first, so that each is reached
// before a folder above it may lose its search permission. Each is opened from the top of the
// copy, which `to` names in the open folder `folder`, one private folder of the copy at a time.
void SetCopiedFolderModes(int folder, const std::string& top,
                          const std::vector<CopiedFolder>& folders, const FileLocation& to) {
    if (folders.empty()) return;
    const OwnedDescriptor topFolder(OpenFolderAt(folder, top.c_str()));
    if (!topFolder.IsOpen()) ThrowFileError(to, errno);
    for (auto copied = folders.rbegin(); copied != folders.rend(); ++copied) {
        OwnedDescriptor current(::fcntl(topFolder.Get(), F_DUPFD_CLOEXEC, 0));
        for (std::size_t start = 0; current.IsOpen() && start < copied->inside.size();) {
            const std::size_t slash = copied->inside.find('/', start);
            const std::size_t stop = slash == std::string::npos ? copied->inside.size() : slash;
            current = OwnedDescriptor(
                OpenFolderAt(current.Get(), copied->inside.substr(start, stop - start).c_str()));
            start = stop + 1;
        }
        if (!current.IsOpen() || ::fchmod(current.Get(), copied->mode) != 0)
            ThrowFileError(to, errno);
    }
}

// Forces what was copied into the open folder `folder` to disk, with the whole file system that
// holds it.
void SyncCopy(int folder, const FileLocation& to) {
    const OwnedDescriptor descriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.IsOpen() || ::syncfs(descriptor.Get()) != 0) ThrowFileError(to, errno);
}

// Takes away what a failed move copied; the error of the move is what the caller reports.
void RemoveFailedCopy(const WalkedEntry& target) noexcept {
    try {
        RemoveTreeAt(target.Folder(), target.NameBytes(), target.Location());
    } catch (...) {
        // What cannot be taken away stays; the move has failed either way.
    }
}

// The move error for a failure of the copy or of the removal of the source.
FileMoveError MoveFailure(const FileLocation& from, const FileLocation& to,
                          const FileIOError& failure) {
    return FileMoveError(from, to, failure.GetCode() != 0 ? failure.GetCode() : EXDEV);
}

void MoveAcrossFileSystems(const WalkedEntry& source, const WalkedEntry& target) {
    const FileLocation& from = source.Location();
    const FileLocation& to = target.Location();
    MoveState state;
    try {
        CopyEntryAt({source.Folder(), source.NameBytes(), target.Folder(), target.NameBytes(), from,
                     to, ""},
                    state);
        SetCopiedFolderModes(target.Folder(), target.NameBytes(), state.folders, to);
        SyncCopy(target.Folder(), to);
    } catch (const FileIOError& failure) {
        if (state.topCreated) RemoveFailedCopy(target);
        throw MoveFailure(from, to, failure);
    }
    // The whole copy is in place: only now does the source go. Should that fail half-way, the
    // copy stays, whole, and the error says so.
    try {
        RemoveTreeAt(source.Folder(), source.NameBytes(), from);
    } catch (const FileIOError& failure) {
        throw MoveFailure(from, to, failure);
    }
}

// Renames the entry `source` to `target`, where nothing may be: true when done; false with errno
// when the rename failed. Something at `target` meanwhile throws FileFoundError (code 0).
bool RenameWithoutReplacing(const WalkedEntry& source, const WalkedEntry& target) {
    if (::renameat2(source.Folder(), source.Name(), target.Folder(), target.Name(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) throw FileFoundError(target.Location(), 0);
    // A file system that cannot promise not to replace: the name was free when looked at.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0;
}

// The source of a copy or a move, which must be there: nothing at the end of `from`, or a path
// that cannot be walked, throws FileNotFoundError (code 0). A move takes the entry itself
// (LastLink::Kept), a copy reads through a trusted link there.
WalkedEntry SourceEntry(const FileLocation& from, LastLink last) {
    std::optional<WalkedEntry> source;
    if (!from.IsEmpty()) source = WalkToIfThere(from, last);
    if (!source || !source->Exists()) throw FileNotFoundError(from, 0);
    return std::move(*source);
}

// The walk to where a move puts its entry; a folder missing on the way is the rename's failure.
WalkedEntry MoveTarget(const FileLocation& from, const FileLocation& to) {
    to.RequireNonEmpty();
    try {
        return WalkTo(to, LastLink::Kept);
    } catch (const SymbolicLinkInTheWay&) {
        throw;
    } catch (const FileIOError& failure) {
        throw FileMoveError(from, to, failure.GetCode());
    }
}

void MoveEntry(const WalkedEntry& source, const FileLocation& to) {
    const WalkedEntry target = MoveTarget(source.Location(), to);
    if (target.Exists()) throw FileFoundError(to, 0);
    if (RenameWithoutReplacing(source, target)) return;
    const int error = errno;
    const FileLocation& from = source.Location();
    if (error != EXDEV) throw FileMoveError(from, to, error);
    MoveAcrossFileSystems(source, target);
}

// The kind of what is at the entry, through a link there.
struct KindThroughLinks {
    bool regular = false;
    bool folder = false;
};

KindThroughLinks KindOf(const WalkedEntry& entry) {
    struct stat status {};
    if (!entry.LookUpThrough(status)) return {};
    return {S_ISREG(status.st_mode), S_ISDIR(status.st_mode)};
}

} // namespace

void CopyFile(const FileLocation& from, const FileLocation& to) {
    const WalkedEntry source = SourceEntry(from, LastLink::Followed);
    struct stat status {};
    if (!source.LookUp(status) || !S_ISREG(status.st_mode)) throw FileNotFoundError(from, 0);
    to.RequireNonEmpty();
    const WalkedEntry target = WalkTo(to, LastLink::Kept);
    if (target.Exists()) throw FileExistsError(to, 0);
    MoveState created;
    CopyRegularAt(
        {source.Folder(), source.NameBytes(), target.Folder(), target.NameBytes(), from, to, ""},
        created);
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
    MoveEntry(SourceEntry(from, LastLink::Kept), to);
}

void ForceMoveFile(const FileLocation& from, const FileLocation& to) {
    const WalkedEntry source = SourceEntry(from, LastLink::Kept);
    const WalkedEntry target = MoveTarget(from, to);
    if (target.Exists()) {
        const KindThroughLinks moving = KindOf(source);
        const KindThroughLinks replaced = KindOf(target);
        if (moving.regular != replaced.regular)
            throw DirectoryFoundError(moving.folder ? from : to, 0);
        // A file replaces a file in one step, so that a reader finds the old one or the new one,
        // never none; only across file systems is the old one removed first.
        if (!moving.folder &&
            ::renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0)
            return;
        ForceNonexistence(to);
    }
    MoveEntry(source, to);
}

} // namespace UnixPlatform
