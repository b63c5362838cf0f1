// UnixPlatform::FileWritingPath: a reading path (UnixFileReadingPath.h) that can also be opened
// read-write, in one of four modes. Every reader accepts it, since it is a reading path; the file
// writer (UnixFileWriter.h) writes through it.
#pragma once

#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <cstdint>

namespace UnixPlatform {

class FileWritingPath : public FileReadingPath {
public:
    FileWritingPath() noexcept = default;

    // Each of the four opens first closes a descriptor that is still open (a failing close
    // throws), then opens `location` read-write and records it. A failed open throws the writing
    // path's mapping of errno and leaves the path closed. New files get mode 0666 less the umask;
    // the descriptor is close-on-exec.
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
    // An existing file is emptied, a missing one created.
    void OpenNewOrAsNew(const FileLocation& location);
    // The same for the entry `name` of the open folder `folder`, which `location` names in
    // errors; a symbolic link at the name is never followed (SymbolicLinkInTheWay).
    void OpenNewOrAsNewAt(int folder, const char* name, const FileLocation& location);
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
    void Open(const FileLocation& location, int flags, std::uint32_t creationMode = 0666);
};

} // namespace UnixPlatform
