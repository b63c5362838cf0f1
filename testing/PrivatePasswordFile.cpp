// The test's password file over /etc/passwd, in a private mount namespace.
#include "testing/PrivatePasswordFile.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Testing {

namespace {

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The calling thread's own mount namespace, private so that its mounts reach no other.
std::string EnterThreadMountNamespace() {
    thread_local const std::string failure = [] {
        if (::geteuid() != 0) return std::string("a mount namespace of its own needs root");
        if (::unshare(CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Failed("making / private");
        return std::string();
    }();
    return failure;
}

} // namespace

std::string BindPasswordFile(const std::string& file) {
    if (::mount(file.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
        return Failed("bind-mounting over /etc/passwd");
    return "";
}

PrivatePasswordFile::PrivatePasswordFile(const std::string& lines) {
    const std::string file = folder_.WriteFile("passwd", lines);
    why_ = EnterThreadMountNamespace();
    if (why_.empty()) why_ = BindPasswordFile(file);
}

PrivatePasswordFile::~PrivatePasswordFile() {
    if (Available()) ::umount2("/etc/passwd", MNT_DETACH);
}

} // namespace Testing
