// The substituted appendfile line in an unnamed file of the action's folder.
#include "agent/actions/script/commands/SubstitutedLine.h"

#include "foundation/io/fileio/UnixPathWalk.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

SubstitutedLine::~SubstitutedLine() {
    if (mapped_ != nullptr) ::munmap(mapped_, size_);
}

bool SubstitutedLine::Open(const FileLocation& folder) {
    try {
        // Reached as the action's files are, never through a link on the way; readable by the
        // agent alone, and gone with its descriptor.
        file_ = UnixPlatform::OpenUnnamedFileIn(folder, 0600);
    } catch (const std::exception&) {
        return false;
    }
    return file_.IsOpen();
}

void SubstitutedLine::Write(std::string_view piece) {
    while (error_ == 0 && !piece.empty()) {
        const ssize_t written = ::write(file_.Get(), piece.data(), piece.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        size_ += static_cast<std::size_t>(written);
        piece.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool SubstitutedLine::Finish() {
    if (error_ != 0 || !file_.IsOpen()) return false;
    if (size_ == 0) return true;
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file_.Get(), 0);
    if (mapped == MAP_FAILED) return false;
    mapped_ = mapped;
    text_ = static_cast<const char*>(mapped);
    return true;
}
