// CoutLineReceiver: writing pieces of lines to a stdio stream.
#include "tools/query/dump/CoutLineReceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies a piece into the stream's buffer when it fits there, as putc_unlocked does for one byte,
// and answers whether it did. A stream that buffers by lines or not at all keeps no room in its
// buffer between writes, so its pieces always go through fwrite, which flushes as it should.
bool PutInBuffer(std::FILE* stream, const char* bytes, std::size_t size) {
#ifdef __GLIBC__
    if (static_cast<std::size_t>(stream->_IO_write_end - stream->_IO_write_ptr) < size)
        return false;
    std::memcpy(stream->_IO_write_ptr, bytes, size);
    stream->_IO_write_ptr += size;
    return true;
#else
    (void)stream;
    (void)bytes;
    (void)size;
    return false;
#endif
}

} // namespace

CoutLineReceiver::CoutLineReceiver(const FileLocation& target, Creation creation) : target(target) {
    InitLineReceiver(creation);
    // A reader at a terminal waits for each line, and a file shows each line as it is finished;
    // a pipe or anything else behind standard output gets the output in blocks.
    flushEachLine = toFile || ::isatty(STDOUT_FILENO) == 1;
}

CoutLineReceiver::CoutLineReceiver(const UStringRef<UTF8>& path)
    : CoutLineReceiver(FileLocation(path)) {}

CoutLineReceiver::~CoutLineReceiver() {
    Close();
}

bool CoutLineReceiver::Close() {
    if (closed) return !failed;
    closed = true;
    if (failed) return false;
    // Standard output stays open; flush it so that nothing written through us is left behind.
    errno = 0;
    const int error = toFile ? (std::fclose(file.release()) == 0 ? 0
                                : errno != 0                     ? errno
                                                                 : EIO)
                             : StandardOutputError();
    if (error != 0) Fail(error);
    return !failed;
}

int CoutLineReceiver::StandardOutputError() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return errno != 0 ? errno : EIO;
}

bool CoutLineReceiver::FlushStandardOutput() {
    const int error = StandardOutputError();
    if (error != 0) std::fprintf(stderr, "standard output: %s\n", std::strerror(error));
    return error == 0;
}

void CoutLineReceiver::Fail(int code) {
    if (failed) return;
    failed = true;
    std::string name = "standard output";
    if (toFile) {
        try {
            name = target.LibPath().begin();
        } catch (...) {
            name = "output file";
        }
    }
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(code));
}

void CoutLineReceiver::InitLineReceiver(Creation creation) {
    if (target.IsEmpty()) return;
    try {
        const auto path = target.LibPath();
        if (creation == Creation::CreateOrTruncate) {
            file.reset(std::fopen(path.begin(), "w"));
        } else {
            // Created here or not at all: whatever is at the name already, a link planted there
            // included, is neither followed nor written.
            const int descriptor =
                ::open(path.begin(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor == -1) return;
            file.reset(::fdopen(descriptor, "w"));
            if (file == nullptr) ::close(descriptor);
        }
        toFile = file != nullptr;
    } catch (...) {
        // A path the local code page cannot hold is a file that cannot be opened.
        file.reset();
    }
}

void CoutLineReceiver::Receive(ConstData text) {
    const char* bytes = reinterpret_cast<const char*>(text.begin());
    std::size_t size = text.Size();
    if (atLineStart && !promptPrefix.empty() && size >= promptPrefix.size() &&
        std::memcmp(bytes, promptPrefix.data(), promptPrefix.size()) == 0) {
        bytes += promptPrefix.size();
        size -= promptPrefix.size();
    }
    if (const void* zero = std::memchr(bytes, 0, size); zero != nullptr)
        size = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    atLineStart = false;
    if (size == 0 || failed || closed) return;
    std::FILE* stream = Stream();
    if (PutInBuffer(stream, bytes, size)) return;
    errno = 0;
    // One thread writes the tool's output, so the stream's lock is not taken for each piece.
    if (::fwrite_unlocked(bytes, 1, size, stream) != size) Fail(errno != 0 ? errno : EIO);
}

void CoutLineReceiver::ReceiveLineBreak(Range<std::uint64_t>) {
    atLineStart = true;
    if (failed || closed) return;
    std::FILE* stream = Stream();
    if (!PutInBuffer(stream, "\n", 1)) {
        errno = 0;
        if (::fputc_unlocked('\n', stream) == EOF) Fail(errno != 0 ? errno : EIO);
    }
    if (flushEachLine) Flush();
}

void CoutLineReceiver::Flush() {
    if (failed || closed) return;
    errno = 0;
    if (std::fflush(Stream()) != 0) Fail(errno != 0 ? errno : EIO);
}
