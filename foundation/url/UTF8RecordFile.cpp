// The file forms of the UTF-8 record, over plain POSIX file descriptors. A file's whole content
// is one record; a new record is written to a temporary file beside the target, flushed to disk
// and renamed over the target, so that a reader sees either the old record or the new one.
#include "foundation/fileerrors/FileErrors.h"
#include "foundation/url/UTF8Record.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Throws the FileIOError kind that fits the error number `code`.
[[noreturn]] void ThrowFileErrorFor(const FileLocation& location, int code) {
    switch (code) {
    case ENOENT:
        throw FileNotFoundError(location, code);
    case EACCES:
    case EPERM:
    case EROFS:
        throw FilePermissionError(location, code);
    case ENOSPC:
        throw DiskFullError(location, code);
    case EISDIR:
        throw DirectoryFoundError(location, code);
    default:
        throw FileIOError(location, code);
    }
}

// An open file descriptor, closed on destruction.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int Get() const { return fd_; }
    // Closes now, reporting the outcome (a delayed write error shows here); returns errno or 0.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Reads an open file from its current position.
class FileDescriptorReader : public DataReader {
public:
    FileDescriptorReader(const FileLocation& location, const FileDescriptor& file)
        : location_(location), file_(file) {}

    void Reset() override {
        if (::lseek(file_.Get(), 0, SEEK_SET) < 0) ThrowFileErrorFor(location_, errno);
        finished_ = false;
    }
    bool Finished() const override { return finished_; }
    DataReader& operator>>(Buffer& window) override {
        if (window.IsFull() || finished_) return *this;
        ssize_t count;
        do {
            count = ::read(file_.Get(), window.Cursor(), window.RoomSize());
        } while (count < 0 && errno == EINTR);
        if (count < 0) ThrowFileErrorFor(location_, errno);
        finished_ = count == 0;
        window.Advance(static_cast<std::uint32_t>(count));
        return *this;
    }
    // Fills the range or throws EndOfFileError.
    DataReader& operator>>(Data range) override {
        Buffer window(range);
        while (!window.IsFull() && !finished_)
            *this >> window;
        if (!window.IsFull()) throw EndOfFileError(location_, 0);
        return *this;
    }

private:
    const FileLocation& location_;
    const FileDescriptor& file_;
    bool finished_ = false;
};

// Writes everything it is given to an open file.
class FileDescriptorWriter : public DataWriter {
public:
    FileDescriptorWriter(const FileLocation& location, const FileDescriptor& file)
        : location_(location), file_(file) {}

    DataWriter& operator<<(ConstData bytes) override {
        while (!bytes.IsEmpty()) {
            const ssize_t count = ::write(file_.Get(), bytes.begin(), bytes.Size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) ThrowFileErrorFor(location_, errno);
            if (count == 0) ThrowFileErrorFor(location_, EIO);
            bytes = ConstData(bytes.begin() + count, bytes.end());
        }
        return *this;
    }

private:
    const FileLocation& location_;
    const FileDescriptor& file_;
};

// A temporary file beside a target, removed on destruction unless it was renamed over the
// target.
class ReplacementFile {
public:
    explicit ReplacementFile(const FileLocation& target)
        : target_(target), name_(target.LibPath().begin()), file_(Create(target, name_)) {}
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() {
        if (!committed_) ::unlink(name_.c_str());
    }

    const FileDescriptor& File() const { return file_; }

    // Flushes the content to disk and renames the file over the target.
    void Commit() {
        if (::fsync(file_.Get()) != 0) ThrowFileErrorFor(target_, errno);
        if (const int code = file_.Close(); code != 0) ThrowFileErrorFor(target_, code);
        if (::rename(name_.c_str(), target_.LibPath().begin()) != 0)
            ThrowFileErrorFor(target_, errno);
        committed_ = true;
    }

private:
    // Turns `name` (the target's path) into the unique name of a new file and opens it.
    static FileDescriptor Create(const FileLocation& target, std::string& name) {
        name += ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) ThrowFileErrorFor(target, errno);
        return FileDescriptor(fd);
    }

    const FileLocation& target_;
    std::string name_;
    FileDescriptor file_;
    bool committed_ = false;
};

} // namespace

void WriteUTF8File(const UStringRef<UTF8>& text, const FileLocation& location) {
    ReplacementFile replacement(location);
    FileDescriptorWriter writer(location, replacement.File());
    WriteUTF8File(text, writer);
    replacement.Commit();
}

AutoUString<UTF8> ReadUTF8File(const FileLocation& location) {
    int fd;
    do {
        fd = ::open(location.LibPath().begin(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowFileErrorFor(location, errno);
    const FileDescriptor file(fd);
    FileDescriptorReader reader(location, file);
    return ReadUTF8File(reader);
}
