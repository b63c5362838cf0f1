// Log rotation: the moves and the deletion go through the retrying file operations, so that a
// backup held open for a moment by another program does not end the rotation; the append is a
// plain O_APPEND write, which keeps the lines of several writing processes whole.
#include "agent/control/log/LogRotation.h"

#include "agent/control/log/LogErrors.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileRetry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

std::string SystemPath(const FileLocation& file) {
    return file.LibPath().begin();
}

bool Exists(const FileLocation& file) {
    struct stat status {};
    return ::lstat(SystemPath(file).c_str(), &status) == 0;
}

void MoveIfPresent(const FileLocation& from, const FileLocation& to) {
    if (Exists(from)) ForceMoveFileWithRetry(from, to, ClientFileRetryLog::The());
}

void WriteAll(int descriptor, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(descriptor, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) throw LogWriteFailed();
        written += static_cast<std::size_t>(now);
    }
}

// Appends the texts in order; the file is closed also when a write throws.
template <class Texts>
void Append(const FileLocation& file, const Texts& texts) {
    int descriptor;
    do {
        descriptor =
            ::open(SystemPath(file).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw LogWriteFailed();
    try {
        for (const auto& text : texts)
            WriteAll(descriptor, text);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    if (::close(descriptor) != 0 && errno != EINTR) throw LogWriteFailed();
}

} // namespace

FileLocation RotatedLocation(const FileLocation& file, int number) {
    const std::string path = SystemPath(file) + "." + std::to_string(number);
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

std::uint64_t LogFileSize(const FileLocation& file) {
    struct stat status {};
    if (::stat(SystemPath(file).c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

void RotateLogFile(const FileLocation& file) {
    ForceNonexistenceWithRetry(RotatedLocation(file, 9), ClientFileRetryLog::The());
    for (int number = 8; number >= 0; --number)
        MoveIfPresent(RotatedLocation(file, number), RotatedLocation(file, number + 1));
    MoveIfPresent(file, RotatedLocation(file, 0));
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text) {
    if (limit != 0 && LogFileSize(file) > limit) RotateLogFile(file);
    Append(file, std::initializer_list<std::string_view>{text});
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit,
                          const std::vector<std::string>& texts) {
    if (limit != 0 && LogFileSize(file) > limit) RotateLogFile(file);
    Append(file, texts);
}
