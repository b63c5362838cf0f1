// The folder watch over inotify: the watch is set through /proc/self/fd, so that it is on the
// folder the caller opened, never on whatever its path names a moment later.
#include "foundation/io/fileio/UnixFolderChanges.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace UnixPlatform {

namespace {

constexpr std::uint32_t cEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The events after which the watch no longer tells of the folder.
constexpr std::uint32_t cTrackLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT;

} // namespace

FolderChanges::FolderChanges(int folderDescriptor) {
    descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ == -1) return;
    const std::string path = "/proc/self/fd/" + std::to_string(folderDescriptor);
    if (::inotify_add_watch(descriptor_, path.c_str(),
                            cEntryChanges | IN_DELETE_SELF | IN_ONLYDIR) == -1) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FolderChanges::~FolderChanges() {
    if (descriptor_ != -1) ::close(descriptor_);
}

bool FolderChanges::TakeChangedNames(std::vector<std::string>& names) {
    if (descriptor_ == -1 || lost_) return false;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
        if (count == -1 && errno == EINTR) continue;
        if (count == -1 && errno == EAGAIN) return true;
        if (count <= 0) {
            lost_ = true;
            return false;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & cTrackLost) lost_ = true;
            if ((event.mask & cEntryChanges) && event.len > 0)
                names.emplace_back(buffer + at + sizeof event);
            at += sizeof event + event.len;
        }
        if (lost_) return false;
        // Room was left for the longest event: the queue was empty when it was read.
        if (static_cast<std::size_t>(count) + sizeof(struct inotify_event) + NAME_MAX + 1 <=
            sizeof buffer)
            return true;
    }
}

} // namespace UnixPlatform
