// Log rotation over plain system calls; interrupted calls are retried.
#include "agent/control/log/LogRotation.h"

#include "agent/control/log/LogErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

std::string SystemPath(const FileLocation& file) {
    return file.LibPath().begin();
}

void MoveIfPresent(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) throw LogWriteFailed();
}

} // namespace

std::string RotatedPath(const FileLocation& file, int number) {
    return SystemPath(file) + "." + std::to_string(number);
}

std::uint64_t LogFileSize(const FileLocation& file) {
    struct stat status {};
    if (::stat(SystemPath(file).c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

void RotateLogFile(const FileLocation& file) {
    if (::unlink(RotatedPath(file, 9).c_str()) != 0 && errno != ENOENT) throw LogWriteFailed();
    for (int number = 8; number >= 0; --number)
        MoveIfPresent(RotatedPath(file, number), RotatedPath(file, number + 1));
    MoveIfPresent(SystemPath(file), RotatedPath(file, 0));
}

void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text) {
    if (limit != 0 && LogFileSize(file) > limit) RotateLogFile(file);
    int descriptor;
    do {
        descriptor =
            ::open(SystemPath(file).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw LogWriteFailed();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(descriptor, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) {
            ::close(descriptor);
            throw LogWriteFailed();
        }
        written += static_cast<std::size_t>(now);
    }
    if (::close(descriptor) != 0 && errno != EINTR) throw LogWriteFailed();
}
