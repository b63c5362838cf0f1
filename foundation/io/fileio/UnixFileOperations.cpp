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
#include "foundation/io/fileio/UnixTreeWalk.h"
#include "foundation/io/filelocation/UnixFileNameText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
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

// A location made only when a message needs it, so that a deep copy does not pay for one per
// entry.
using LazyLocation = std::function<FileLocation()>;

// Throws the mapped error of errno (FileErrorMapping `mapping`) naming what `where` makes.
void ThrowErrorAt(FileErrorMapping mapping, const LazyLocation& where) {
    const int error = errno;
    ThrowFileError(mapping, where(), error);
}

void ThrowErrorAt(const LazyLocation& where) {
    const int error = errno;
    ThrowFileError(where(), error);
}

// What a copy copies: the entry `fromName` of the open folder `fromFolder` to the new entry
// `toName` of the open folder `toFolder`. Below the top of a move's copy both names are the same.
struct MoveCopy {
    int fromFolder;
    const std::string& fromName;
    int toFolder;
    const std::string& toName;
    LazyLocation from; // for messages
    LazyLocation to;
    bool top;
};

// What a move across file systems has made so far.
struct MoveState {
    // The permission bits each folder of the copy gets once the whole copy is in place, by its
    // inode on the target's file system.
    std::unordered_map<ino_t, mode_t> folderModes;
    // Whether the top of the copy was created by the move (only then is it taken away again
    // after a failure: what another process put at the name meanwhile is not the move's).
    bool topCreated = false;

    void Created(const MoveCopy& copy) {
        if (copy.top) topCreated = true;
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
            ThrowErrorAt(FileErrorMapping::Reader, copy.from);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(to, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put == 0) errno = EIO;
            if (put <= 0) ThrowErrorAt(FileErrorMapping::Writer, copy.to);
            done += put;
        }
    }
}

void CopyRegularAt(const MoveCopy& copy, MoveState& state) {
    // Looked at again before it is opened: a named pipe or a device swapped in since the source
    // was looked at is never opened. Something other than a regular file there now is not what
    // was to be moved.
    struct stat status {};
    const OwnedDescriptor source(
        OpenRegularToReadAt(copy.fromFolder, copy.fromName.c_str(), false, status));
    if (!source.IsOpen() && (errno == EINVAL || errno == ELOOP))
        throw FileCopyError(copy.from(), EXDEV);
    if (!source.IsOpen()) ThrowErrorAt(copy.from);
    const OwnedDescriptor target(::openat(copy.toFolder, copy.toName.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0600));
    if (!target.IsOpen()) ThrowErrorAt(FileErrorMapping::WritingPath, copy.to);
    state.Created(copy);
    CopyBytes(source.Get(), target.Get(), copy);
    FinishCopy(target.Get(), copy.to(), status);
}

// Makes the link anew; `status` is the moved link's own.
void CopyLinkAt(const MoveCopy& copy, const struct stat& status, MoveState& state) {
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t size =
        ::readlinkat(copy.fromFolder, copy.fromName.c_str(), text.data(), text.size());
    if (size < 0) ThrowErrorAt(copy.from);
    if (static_cast<std::size_t>(size) >= text.size())
        throw FileCopyError(copy.from(), ENAMETOOLONG);
    text[static_cast<std::size_t>(size)] = '\0';
    if (::symlinkat(text.data(), copy.toFolder, copy.toName.c_str()) != 0) ThrowErrorAt(copy.to);
    state.Created(copy);
    // The new link is the mover's: it gets the moved link's owner back, or the move fails (and
    // is undone), since a link of root's that another user made would be trusted.
    if (::fchownat(copy.toFolder, copy.toName.c_str(), status.st_uid, status.st_gid,
                   AT_SYMLINK_NOFOLLOW) != 0)
        ThrowErrorAt(FileErrorMapping::WritingPath, copy.to);
}

// Makes the folder of the copy for the source folder whose status is `status`: private while it
// fills, its own bits recorded for when the whole copy is in place. Its descriptor.
OwnedDescriptor MakeCopiedFolder(const MoveCopy& copy, const struct stat& status,
                                 MoveState& state) {
    if (::mkdirat(copy.toFolder, copy.toName.c_str(), 0700) != 0) ThrowErrorAt(copy.to);
    state.Created(copy);
    OwnedDescriptor target(OpenFolderAt(copy.toFolder, copy.toName.c_str()));
    struct stat made {};
    if (!target.IsOpen() || ::fstat(target.Get(), &made) != 0) ThrowErrorAt(copy.to);
    state.folderModes[made.st_ino] = status.st_mode & permissionBits;
    return target;
}

// Copies one entry that is no folder: a link as a link, a regular file with its bits and time.
void CopyOtherAt(const MoveCopy& copy, const struct stat& status, MoveState& state) {
    if (S_ISLNK(status.st_mode))
        CopyLinkAt(copy, status, state);
    else if (S_ISREG(status.st_mode))
        CopyRegularAt(copy, state);
    else
        // Named pipes, sockets and devices have no content that a copy could carry.
        throw FileCopyError(copy.from(), EXDEV);
}

// Copies the tree below the open folder `source` (at `from`) into the open folder `target` (at
// `to`), in one walk of the source beside the chain of the copy's folders.
void CopyTreeInto(int source, const FileLocation& from, OwnedDescriptor target,
                  const FileLocation& to, MoveState& state) {
    TreeWalk walk(source, from);
    FolderChain copied(std::move(target));
    const LazyLocation entryFrom = [&walk] { return walk.Location(); };
    const LazyLocation entryTo = [&walk, &to] { return walk.LocationBelow(to); };
    const auto folderTo = [&walk, &to](std::size_t depth) {
        return walk.FolderLocationBelow(to, depth);
    };
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            copied.Pop(folderTo);
            continue;
        }
        const MoveCopy copy{walk.Folder(), walk.Name(), copied.Innermost(), walk.Name(), entryFrom,
                            entryTo,       false};
        struct stat status {};
        if (::fstatat(walk.Folder(), walk.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowErrorAt(entryFrom);
        if (!S_ISDIR(status.st_mode)) {
            CopyOtherAt(copy, status, state);
            continue;
        }
        if (!walk.Enter()) ThrowErrorAt(entryFrom);
        copied.Push(MakeCopiedFolder(copy, status, state), walk.Name(), false, entryTo);
    }
}

void CopyEntryAt(const MoveCopy& copy, MoveState& state) {
    struct stat status {};
    if (::fstatat(copy.fromFolder, copy.fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowErrorAt(copy.from);
    if (!S_ISDIR(status.st_mode)) return CopyOtherAt(copy, status, state);
    const OwnedDescriptor source(OpenFolderAt(copy.fromFolder, copy.fromName.c_str()));
    if (!source.IsOpen()) ThrowErrorAt(copy.from);
    CopyTreeInto(source.Get(), copy.from(), MakeCopiedFolder(copy, status, state), copy.to(),
                 state);
}

// Gives the open folder `folder` of the copy the bits recorded for it.
void SetCopiedFolderMode(int folder, const MoveState& state, const LazyLocation& location) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) ThrowErrorAt(location);
    const auto mode = state.folderModes.find(status.st_ino);
    if (mode != state.folderModes.end() && ::fchmod(folder, mode->second) != 0)
        ThrowErrorAt(location);
}

// Gives the copied folders their permission bits, each once everything below it has been, so
// that each is reached before a folder above it may lose its search permission: a walk of the
// copy, whose top `to` names in the open folder `folder`, giving each folder its bits as it
// leaves it.
void SetCopiedFolderModes(int folder, const std::string& top, const MoveState& state,
                          const FileLocation& to) {
    if (state.folderModes.empty()) return;
    const LazyLocation named = [&to] { return to; };
    const OwnedDescriptor topFolder(OpenFolderAt(folder, top.c_str()));
    if (!topFolder.IsOpen()) ThrowErrorAt(named);
    TreeWalk walk(topFolder.Get(), to);
    const LazyLocation here = [&walk] { return walk.Location(); };
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            SetCopiedFolderMode(walk.LeftFolder(), state, here);
            continue;
        }
        struct stat status {};
        if (::fstatat(walk.Folder(), walk.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowErrorAt(here);
        if (S_ISDIR(status.st_mode) && !walk.Enter()) ThrowErrorAt(here);
    }
    SetCopiedFolderMode(topFolder.Get(), state, named);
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
        CopyEntryAt({source.Folder(), source.NameBytes(), target.Folder(), target.NameBytes(),
                     [&from] { return from; }, [&to] { return to; }, true},
                    state);
        SetCopiedFolderModes(target.Folder(), target.NameBytes(), state, to);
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

void MoveEntry(const WalkedEntry& source, const WalkedEntry& target) {
    if (target.Exists()) throw FileFoundError(target.Location(), 0);
    if (RenameWithoutReplacing(source, target)) return;
    const int error = errno;
    if (error != EXDEV) throw FileMoveError(source.Location(), target.Location(), error);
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

// The copy of a regular file `copy.fromName` to the new name `copy.toName`: something there
// throws FileExistsError (code 0).
void CopyNewFileAt(const MoveCopy& copy, MoveState& state) {
    struct stat status {};
    if (::fstatat(copy.toFolder, copy.toName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        throw FileExistsError(copy.to(), 0);
    CopyRegularAt(copy, state);
}

// Whether the entry `name` of the open folder `folder` is a link to a folder.
bool LeadsToFolderAt(int folder, const std::string& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// The folder `name` of the open folder `folder`, made when it is not there (0777 less the
// umask), opened; a link there is in the way, anything else but a folder FileFoundError.
OwnedDescriptor FolderToFill(int folder, const std::string& name, const LazyLocation& location) {
    if (::mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST) ThrowErrorAt(location);
    OwnedDescriptor made(OpenFolderAt(folder, name.c_str()));
    if (made.IsOpen()) return made;
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) throw SymbolicLinkInTheWay(location(), ELOOP);
        if (!S_ISDIR(status.st_mode)) throw FileFoundError(location(), 0);
    }
    ThrowErrorAt(location);
    return made;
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
    CopyRegularAt({source.Folder(), source.NameBytes(), target.Folder(), target.NameBytes(),
                   [&from] { return from; }, [&to] { return to; }, true},
                  created);
}

void CopyDirectoryContents(const FileLocation& from, const FileLocation& to) {
    if (!IsDirectoryThroughLinks(StatusOf(from))) throw DirectoryNotFoundError(from, 0);
    CreateDirectoryTree(to);
    const OwnedDescriptor source(OpenWalkedFolder(from));
    TreeWalk walk(source.Get(), from);
    FolderChain copied(OpenWalkedFolder(to));
    const LazyLocation entryTo = [&walk, &to] { return walk.LocationBelow(to); };
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            copied.Pop(
                [&walk, &to](std::size_t depth) { return walk.FolderLocationBelow(to, depth); });
            continue;
        }
        const std::string& name = walk.Name();
        struct stat status {};
        if (::fstatat(walk.Folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowErrorAt([&walk] { return walk.Location(); });
        if (S_ISDIR(status.st_mode)) {
            if (!walk.Enter()) ThrowErrorAt([&walk] { return walk.Location(); });
            copied.Push(FolderToFill(copied.Innermost(), name, entryTo), name, false, entryTo);
        } else if (S_ISREG(status.st_mode)) {
            const ::FileLocation entry(walk.Location());
            const ::FileLocation destination(entryTo());
            RetryFileOperation(
                [&] {
                    MoveState created;
                    CopyNewFileAt({walk.Folder(), name, copied.Innermost(), name,
                                   [&entry] { return entry; },
                                   [&destination] { return destination; }, true},
                                  created);
                },
                U8("CopyFile"), entry, &destination, NoFileRetryLog());
        } else if (!S_ISLNK(status.st_mode) || !LeadsToFolderAt(walk.Folder(), name)) {
            // A link to a file is copied as the file it leads to, when the link is trusted;
            // anything else that is no regular file is refused as a copy's source.
            CopyFileWithRetry(walk.Location(), entryTo());
        }
    }
}

void MoveFile(const FileLocation& from, const FileLocation& to) {
    const WalkedEntry source = SourceEntry(from, LastLink::Kept);
    MoveEntry(source, MoveTarget(from, to));
}

void ForceMoveFile(const FileLocation& from, const FileLocation& to) {
    const WalkedEntry source = SourceEntry(from, LastLink::Kept);
    ForceMoveFile(source, MoveTarget(from, to));
}

void ForceMoveFile(const WalkedEntry& source, const WalkedEntry& target) {
    if (!source.Exists()) throw FileNotFoundError(source.Location(), 0);
    if (target.Exists()) {
        const KindThroughLinks moving = KindOf(source);
        const KindThroughLinks replaced = KindOf(target);
        if (moving.regular != replaced.regular)
            throw DirectoryFoundError(moving.folder ? source.Location() : target.Location(), 0);
        // A file replaces a file in one step, so that a reader finds the old one or the new one,
        // never none; only across file systems is the old one removed first.
        if (!moving.folder &&
            ::renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0)
            return;
        ForceNonexistence(target);
    }
    MoveEntry(source, target);
}

} // namespace UnixPlatform
