// UnixPlatform::FileWritingPath: a reading path (UnixFileReadingPath.h) that can also be opened
// read-write, in one of four modes. Every reader accepts it, since it is a reading path; the file
// writer (UnixFileWriter.h) writes through it.
//
// Also here: the two opens below a folder descriptor that every writing open of the system makes,
// for the stream helpers that keep no writing path.
#pragma once

#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace UnixPlatform {

enum class LastLink;

// Opens the entry `name` of the open folder `folder` read-write as an empty regular file that no
// other name shares, without ever blocking or following a link at the name: a regular file with
// one name is emptied in place (it keeps its owner, mode and readers); a file with other names,
// a FIFO or a socket is left as it is and a new file (`creationMode` less the umask, owned by
// this process) made exclusively beside it is renamed over the name; a missing one is created;
// a device is neither written nor replaced. The descriptor (close-on-exec, blocking), or -1 with
// errno: ELOOP for a link at the name, EISDIR for a folder, EINVAL for a device.
int OpenAsNewFileAt(int folder, const char* name, std::uint32_t creationMode = 0666);
// Opens the entry `name` of `folder` with the open(2) `flags` (O_CREAT with `creationMode`) as
// OpenLookedAt below does, so that nothing but a regular file is ever opened, and keeps it, when
// `flags` ask to write, only when no other name shares it or the open made it exclusively
// (O_CREAT | O_EXCL: a new file, whatever names it gets later; O_TRUNC empties it after that). The
// descriptor (close-on-exec, blocking), or -1 with errno: ELOOP for a link at the name, EINVAL
// for anything that is no regular file, EMLINK for a file to be written that has other names (or
// none left).
int OpenRegularFileAt(int folder, const char* name, int flags, std::uint32_t creationMode = 0666);
// The open that both of the above make, for a caller that only locks what it opens (no other
// name is written through it): the entry `name` of `folder` (AT_FDCWD: `name` is a path) is looked
// at before anything is opened (an O_PATH open, never through a link at the name): an existing
// regular file is then opened with `flags` from that look (through /proc/self/fd, so it is the very
// file looked at); a missing one is created exclusively (O_CREAT | O_EXCL with `creationMode`) when
// `flags` ask to create, and looked at again should another process make it first; anything else is
// never opened. The descriptor (close-on-exec, non-blocking) and the status of the opened file in
// `status`, or -1 with errno: ELOOP for a link at the name, EISDIR for a folder, EINVAL for
// anything else that is no regular file (`status` then holds its status).
int OpenLookedAt(int folder, const char* name, int flags, std::uint32_t creationMode,
                 struct stat& status);

// A name beside `name` for a new file that is to be made exclusively: the start of `name` (short
// enough to leave room for the suffix) and a dot with six random letters and digits.
std::string NameBeside(const std::string& name);

// How OpenPath opens a file.
enum class PathOpen {
    // An existing regular file, read-only.
    Reading,
    // A regular file of one name, created when missing, written at its end.
    Appending,
    // An empty file of its own (OpenAsNewFileAt).
    AsNew,
};
// Walks the path `path` (the bytes the system takes) from descriptors, following a link only
// when it is trusted, and opens its file as `how` says, as the writing path's opens do. For the
// stream helpers, which report by errno: the descriptor, or -1 with errno. A file Appending
// makes gets `creationMode` (less the umask).
int OpenPath(std::string_view path, PathOpen how, std::uint32_t creationMode = 0666) noexcept;

class FileWritingPath : public FileReadingPath {
public:
    FileWritingPath() noexcept = default;

    // Each of the four opens first closes a descriptor that is still open (a failing close
    // throws), then opens `location` read-write and records it. The path is walked from
    // descriptors (a trusted link on the way or at the end is followed, any other throws
    // SymbolicLinkInTheWay), the file is opened without blocking and must be a regular file
    // (anything else throws FileIOError, code EINVAL). A failed open throws the writing path's
    // mapping of errno and leaves the path closed. New files get mode 0666 less the umask; the
    // descriptor is close-on-exec. The two opens that keep the content write in place, so they
    // refuse a file that shares it with another name (FileWithOtherNames) and leave it alone.
    //
    // The file must exist.
    void OpenExisting(const FileLocation& location);
    // The file must not exist yet (FileExistsError otherwise; a symbolic link at the name counts
    // as existing and is never followed).
    void OpenNew(const FileLocation& location);
    // The same, the new file getting `creationMode` less the umask.
    void OpenNew(const FileLocation& location, std::uint32_t creationMode);
    // An existing file is opened as it is, a missing one created.
    void OpenExistingOrNew(const FileLocation& location);
    // An existing file is emptied, a missing one created, as OpenAsNewFileAt does: a file that
    // shares its content with another name, or no regular file, is replaced by a new one.
    void OpenNewOrAsNew(const FileLocation& location);
    // The same for the entry `name` of the open folder `folder`, which `location` names in
    // errors; a symbolic link at the name is never followed (SymbolicLinkInTheWay).
    void OpenNewOrAsNewAt(int folder, const char* name, const FileLocation& location);
    // OpenExisting and OpenExistingOrNew for the entry `name` of the open folder `folder`, for a
    // folder the caller holds open already: nothing is walked. `location` names the entry in
    // errors; a symbolic link at the name is never followed (SymbolicLinkInTheWay, code ELOOP:
    // the caller may walk `location` instead, which follows a trusted one). The status the open
    // was decided on is kept (OpenedStatus).
    void OpenExistingAt(int folder, const char* name, const FileLocation& location);
    void OpenExistingOrNewAt(int folder, const char* name, const FileLocation& location);
    // OpenExisting (OpenExistingOrNew when `create`) for the entry `name` of the program's own
    // folder `folder` (UnixOwnFolder.h), with nothing asked again that the folder answers for:
    // nobody else puts anything at a name in it, so one open relative to the folder, which never
    // blocks and never follows a link at the name, and one status of the descriptor decide. It
    // must be a regular file (FileIOError, code EINVAL, otherwise; EISDIR for a folder) of one
    // name (FileWithOtherNames); a link at the name throws SymbolicLinkInTheWay, code ELOOP, for
    // the caller to open `location` as usual. The descriptor stays non-blocking, which a regular
    // file's reads and writes do not heed; the status is kept (OpenedStatus).
    void OpenInOwnFolder(const OwnFolder& folder, const char* name, const FileLocation& location,
                         bool create);
    // A new file `name` of the program's own folder `folder`, made by this open (O_EXCL): a
    // regular file of one name, with nothing to decide about it. Something at the name already
    // throws as OpenNew does (FileExistsError; a link at the name is something). The descriptor
    // stays non-blocking; the status is kept (OpenedStatus).
    void OpenNewInOwnFolder(const OwnFolder& folder, const char* name,
                            const FileLocation& location);
    // Opening for reading, inherited.
    using FileReadingPath::OpenExisting;

    // Forces the written data to stable storage (fsync).
    void Flush() const;
    // The same as Flush on this platform.
    void FlushOnBrokenFilesystems() const { Flush(); }
    // Makes the file exactly `length` bytes long: a longer file is cut, a shorter one grows by a
    // zero byte written at length - 1 (the gap before it reads as zeros). A failure throws the
    // writing path's mapping.
    void SetLength(std::uint64_t length);

    // The writing path's error mapping (ThrowFileError.h); returns for code 0.
    void ThrowError(const FileLocation& location, int code) const;

private:
    // Walks to `location` and opens its last name in its folder with `open`, which answers a
    // descriptor or -1 with errno.
    void Open(const FileLocation& location, LastLink last,
              const std::function<int(int, const char*)>& open);
    void AdoptOrThrow(int descriptor, const FileLocation& location);
    // Opens `name` of `folder` as a regular file with the open(2) `flags`.
    void OpenInFolder(int folder, const char* name, int flags, const FileLocation& location);
};

} // namespace UnixPlatform
