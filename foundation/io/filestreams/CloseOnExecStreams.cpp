// The close-on-exec file streams: the descriptor opened by the file layer (close-on-exec) and
// handed to the library's descriptor stream buffer.
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The descriptor of `path` opened as `how` says, through the file layer (never waiting on a FIFO,
// only a regular file, links followed when trusted); -1 with `error` set on failure.
int OpenCloseOnExec(const std::filesystem::path& path, UnixPlatform::PathOpen how, int& error) {
    const int descriptor = UnixPlatform::OpenPath(path.native(), how);
    error = descriptor < 0 ? errno : 0;
    return descriptor;
}

// Attaches the buffer, or marks the stream failed with the open's error left in errno (the
// buffer's own attempt on no descriptor would replace it).
void Attach(std::ios& stream, std::streambuf& buffer, bool open, int error) {
    if (open) {
        stream.rdbuf(&buffer);
        return;
    }
    stream.setstate(std::ios::failbit);
    errno = error;
}

} // namespace

CloseOnExecInputFile::CloseOnExecInputFile(const std::filesystem::path& path)
    : std::istream(nullptr),
      buffer_(OpenCloseOnExec(path, UnixPlatform::PathOpen::Reading, openError_),
              std::ios::in | std::ios::binary) {
    Attach(*this, buffer_, buffer_.is_open(), openError_);
}

CloseOnExecOutputFile::CloseOnExecOutputFile(const std::filesystem::path& path)
    : std::ostream(nullptr),
      buffer_(OpenCloseOnExec(path, UnixPlatform::PathOpen::AsNew, openError_),
              std::ios::out | std::ios::binary) {
    Attach(*this, buffer_, buffer_.is_open(), openError_);
}

void CloseOnExecOutputFile::close() {
    if (!buffer_.close()) setstate(std::ios::failbit);
}
