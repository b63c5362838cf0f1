// Whether anything opened a file rather than only looked at it: an inotify watch for IN_OPEN on
// each file a test names (a named pipe, a device node the test made). An open with O_PATH, which
// runs no device's open and waits for no pipe's writer, raises no such event on the kernels this
// system runs on; where it does, the watch says so and the test skips.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Testing {

class OpenWatch {
public:
    // Watches each of `paths` (links at them are followed, so name the files themselves).
    explicit OpenWatch(const std::vector<std::string>& paths)
        : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (inotify_ == -1) {
            unusable_ = "inotify cannot be used here";
            return;
        }
        for (const std::string& path : paths) {
            const int watch = ::inotify_add_watch(inotify_, path.c_str(), IN_OPEN);
            if (watch == -1) {
                unusable_ = "cannot watch " + path;
                return;
            }
            watched_[watch] = path;
        }
        if (!paths.empty()) {
            const int looked = ::open(paths.front().c_str(), O_PATH | O_CLOEXEC);
            if (looked != -1) ::close(looked);
            if (!Opened().empty())
                unusable_ = "this kernel reports an O_PATH open as an open (IN_OPEN)";
        }
    }
    ~OpenWatch() {
        if (inotify_ != -1) ::close(inotify_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Why the watch cannot tell an open from a look here; empty when it can.
    const std::string& Unusable() const { return unusable_; }

    // The watched paths opened since the watch began or the last call, once per open.
    std::vector<std::string> Opened() {
        std::vector<std::string> opened;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) opened.push_back(watched_[event->wd]);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int inotify_;
    std::map<int, std::string> watched_;
    std::string unusable_;
};

// Makes what a test watches: a named pipe at `pipe` and a character device of /dev/null's numbers
// at `node` (a stand-in for one whose open acts by itself), both 0600. Empty, or why they cannot
// be made here.
inline std::string MakePipeAndNode(const std::string& pipe, const std::string& node) {
    if (::mkfifo(pipe.c_str(), 0600) != 0)
        return "cannot make a named pipe here: " + std::string(std::strerror(errno));
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        return "cannot make a device node here: " + std::string(std::strerror(errno));
    return "";
}

} // namespace Testing
