// The action's text files written piece by piece at their end.
#include "agent/actions/script/commands/ActionFileWriter.h"

#include "files/storage/ActionFolderModes.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Pieces are gathered up to this size before they are written; a larger one goes on its own.
constexpr std::size_t cBufferBytes = 64 * 1024;

} // namespace

ActionFileWriter::ActionFileWriter(const FileLocation& location)
    : location(location),
      // Looked at before it is opened: anything but a regular file put in its place (a named
      // pipe, a device) is refused without being opened, and a file with other names too.
      file(UnixPlatform::OpenWalkedEntry(location, UnixPlatform::LastLink::Kept,
                                         O_WRONLY | O_CREAT | O_APPEND, cActionFileMode)) {
    // Root or a "runas" user may run the file: writable by the agent alone, whatever was there.
    SetActionFileMode(file.Get(), location);
}

void ActionFileWriter::Write(std::string_view bytes) {
    size += bytes.size();
    if (error != 0) return;
    if (buffer.size() + bytes.size() <= cBufferBytes) {
        if (buffer.capacity() < cBufferBytes) buffer.reserve(cBufferBytes);
        buffer.append(bytes);
        return;
    }
    Flush();
    if (bytes.size() < cBufferBytes)
        buffer.append(bytes);
    else
        Put(bytes.data(), bytes.size());
}

void ActionFileWriter::TruncateTo(std::uint64_t length) {
    Flush();
    size = length;
    if (error != 0) return;
    if (::ftruncate(file.Get(), static_cast<off_t>(length)) != 0) error = errno;
}

void ActionFileWriter::Close() {
    Flush();
    if (error != 0) throw FileIOError(location, error);
    if (::close(file.Release()) != 0) throw FileIOError(location, errno);
}

void ActionFileWriter::Flush() {
    if (!buffer.empty()) Put(buffer.data(), buffer.size());
    buffer.clear();
}

void ActionFileWriter::Put(const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (error == 0 && done < count) {
        const ssize_t written = ::write(file.Get(), bytes + done, count - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            error = errno;
        else
            done += static_cast<std::size_t>(written);
    }
}
