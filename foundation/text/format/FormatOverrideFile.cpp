// Reading an override file whole, and the error for a file that cannot be read.
#include "foundation/text/format/FormatOverrideFile.h"

#include "foundation/text/format/FormatPlusArguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// An open file descriptor, closed on destruction.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }

private:
    int fd_;
};

// Appends the whole rest of the file to `bytes`; returns 0, or the error number of a failed read.
int ReadAll(const ReadOnlyFile& file, std::vector<UTF8::Unit>& bytes) {
    constexpr std::size_t chunk = 16384;
    for (;;) {
        const std::size_t old = bytes.size();
        bytes.resize(old + chunk);
        const ssize_t got = ::read(file.Descriptor(), bytes.data() + old, chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(old);
            continue;
        }
        bytes.resize(old + static_cast<std::size_t>(got < 0 ? 0 : got));
        if (got < 0) return errno;
        if (got == 0) return 0;
    }
}

} // namespace

FormatOverrideFile::FormatOverrideFile(const UStringRef<UTF8>& path) {
    const std::string bytes = EncodingCast<std::string>(path);
    // open() would stop at a zero byte and read another file than the one named.
    if (bytes.find('\0') != std::string::npos) throw FormatOverrideFileError(path, EINVAL);
    const ReadOnlyFile file(bytes);
    if (!file.IsOpen()) throw FormatOverrideFileError(path, errno);
    if (const int error = ReadAll(file, text_)) throw FormatOverrideFileError(path, error);
    set_.emplace(UStringRef<UTF8>(text_.data(), text_.data() + text_.size()), path);
}

FormatOverrideFileError::FormatOverrideFileError(const UStringRef<UTF8>& path, int errorNumber)
    : path_(path), errorNumber_(errorNumber) {
    try {
        char buffer[256];
        const char* reason = ::strerror_r(errorNumber, buffer, sizeof buffer);
        const AutoUString<UTF8> text =
            MakeUString(UFormat(U8("Cannot read the format override file {path}: {reason}"),
                                U8("Cannot read the format override file {path}: {reason}")) +
                        path_.Ref() + EncodingCast<UStringRef<UTF8>>(reason));
        message_ = EncodingCast<std::string>(text.Ref());
    } catch (...) {
        message_.clear();
    }
}

const char* FormatOverrideFileError::what() const noexcept {
    return message_.empty() ? DebuggableException::what() : message_.c_str();
}

UStringRef<UTF8> FormatOverrideFileError::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(what());
}
