// UnixPlatform::FileReadingPath: a file opened read-only, owning its descriptor and remembering
// its location for the errors it reports. The descriptor is closed when the path is destroyed.
// The file readers (UnixFileReader.h) and reading loops (FileReadingLoop.h) read through it;
// FileWritingPath (UnixFileWritingPath.h) is the same object opened read-write.
//
// What OpenExisting opens is a regular file and nothing else: it follows symbolic links, looks at
// what the name leads to without opening it (O_PATH), and opens that same file only when it is a
// regular file, so that no device is ever opened (some opens act by themselves) and no open waits
// (a named pipe swapped in for a file would hold the opener until someone writes to it). Any other
// kind is refused. OpenStream is the one way to read another kind, for what the person running a
// program names as its input.
//
// Also here: the list of files that are never opened for reading, and Seek64.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace UnixPlatform {

class OwnFolder;

class FileReadingPath {
public:
    // A closed path with the empty location.
    FileReadingPath() noexcept = default;
    // Opens the existing file at `location` for reading (OpenExisting); the flag has no effect
    // on this platform. Throws the mapped file error when the file cannot be opened.
    FileReadingPath(const FileLocation& location, bool flag);
    // Closes the descriptor; a failing close is ignored here (Close reports it).
    virtual ~FileReadingPath();
    FileReadingPath(const FileReadingPath&) = delete;
    FileReadingPath& operator=(const FileReadingPath&) = delete;

    // Opens the regular file at `location` read-only. The location is recorded first, so a failed
    // open still names it. The path must be closed. A location on the list of files never to read
    // throws FileIOError with code 0 without opening anything; another path to one of them
    // (DoNotReadFile) is looked at and refused, unopened, with the same error. Links are followed;
    // what they lead to is looked at first (O_PATH) and only a regular file is opened, through
    // /proc/self/fd, the very file looked at: anything else is refused, unopened, with
    // NotARegularFile (a FileIOError; EISDIR for a folder, ENXIO for a named pipe, a device or a
    // socket). The open does not wait (O_NONBLOCK). A regular file reads as usual after the open,
    // except one of the kernel's generated file systems, which stays non-blocking so that a read
    // the kernel would hold (trace_pipe) fails instead. Any other failure throws the reading path's
    // mapping of errno. The descriptor is close-on-exec.
    virtual void OpenExisting(const FileLocation& location, bool flag);
    // Opens whatever is at `location` for reading as a stream, as OpenExisting does but of any
    // kind and waiting as the system waits (a named pipe for its writer). Only for input that the
    // person running the program names (a question file on a command line), never for a path
    // that another user may choose or change. The kernel's message file is refused as above.
    void OpenStream(const FileLocation& location);
    // Opens the entry `name` of the program's own folder `folder` (UnixOwnFolder.h) for
    // reading, as OpenExisting does what it is given but with nothing asked again that the folder
    // answers for: one open relative to the folder, which never blocks and never follows a link at
    // the name, and one status of the descriptor, which must be a regular file (NotARegularFile
    // otherwise; a link at the name throws SymbolicLinkInTheWay, code ELOOP, for the caller to
    // open `location` as usual). The descriptor stays non-blocking, which a regular file's reads
    // do not heed. `location` names the file in errors. The path must be closed.
    void OpenInOwnFolder(const OwnFolder& folder, const std::string& name,
                         const FileLocation& location);
    // Closes the descriptor when open. A failing close leaves the path closed and throws the
    // reading path's mapping of errno.
    void Close();

    // The file's size in bytes, or all ones when it cannot be known: the file cannot be sized by
    // seeking to its end (a pipe), or the kernel generates it as it is read, whatever size it
    // states (UnixKernelFileSystems.h). Once all ones, always all ones for this object. The file
    // offset is left where it was. A closed path throws FileNotOpenError.
    std::uint64_t Length() const;
    // The length for a reader that starts right after the open: a regular file's size as the
    // open found it when above 0 (asking only the file system's type), otherwise Length(). A file
    // that changed since the open is sized as it was then.
    std::uint64_t LengthAtOpen() const;
    // The status of the descriptor taken by OpenExisting or OpenStream (or a writing path's open
    // in a held folder); false when there is none (a path opened otherwise).
    bool HasOpenedStatus() const noexcept { return descriptor_ != -1 && haveOpenedStatus_; }
    const struct stat& OpenedStatus() const noexcept { return opened_; }

    // The reading path's error mapping (ThrowFileError.h); returns for code 0.
    void ThrowError(const FileLocation& location, int code) const;

    bool IsOpen() const noexcept { return descriptor_ != -1; }
    // -1 while closed.
    int Descriptor() const noexcept { return descriptor_; }
    // The location last opened (empty before the first open).
    const FileLocation& Location() const noexcept { return location_; }

protected:
    // Takes over a newly opened descriptor.
    void Adopt(int descriptor) noexcept {
        descriptor_ = descriptor;
        haveOpenedStatus_ = false;
        generated_ = Generated::NotAsked;
    }
    // Keeps the status the open of the adopted descriptor was decided on (OpenedStatus).
    void AdoptStatus(const struct stat& status) noexcept {
        opened_ = status;
        haveOpenedStatus_ = true;
    }
    // Names the file that later errors report.
    void RecordLocation(const FileLocation& location) { location_ = location; }

private:
    // Whether the open file lies on one of the kernel's generated file systems, once asked.
    enum class Generated { NotAsked, Yes, No };
    enum class Kinds { RegularOnly, Any };

    void Open(const FileLocation& location, Kinds kinds);
    bool KernelGenerated() const;

    FileLocation location_;
    int descriptor_ = -1;
    mutable bool lengthUnknown_ = false;
    struct stat opened_ {};
    bool haveOpenedStatus_ = false;
    mutable Generated generated_ = Generated::NotAsked;
};

// The locations the reading path refuses to open: reading them has effects ("/proc/kmsg"
// consumes the kernel's messages).
const std::vector<FileLocation>& badFilenames();
// Whether `location` is one of them by name (no call into the file system).
bool IsBadFileName(const FileLocation& location);
// Whether `location` is one of them, or another path to the same kernel file (compared by device
// and inode, so that "/proc//kmsg" or a symbolic link to it is refused too). A file that a
// container mounted over such a name to mask it (/dev/null) is not that kernel file and is not
// refused by any other path.
bool DoNotReadFile(const FileLocation& location);

// lseek on the descriptor; its result unchanged (-1 on failure, with errno).
long long Seek64(unsigned descriptor, unsigned long long offset, unsigned whence);

} // namespace UnixPlatform
