// A private process list: unshare a process-id and a mount namespace, fork the namespace's first
// process and mount a /proc of its own for it.
#include "testing/PrivateProcessList.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int WaitForStatus(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 255;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

[[noreturn]] void RunAsInit(const std::function<int()>& body) {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        ::_exit(254);
    int result = 255;
    try {
        result = body();
    } catch (...) {
        result = 255;
    }
    std::fflush(nullptr);
    ::_exit(result & 0xff);
}

} // namespace

namespace Testing {

int RunWithPrivateProcessList(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t outer = ::fork();
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(253);
        const pid_t init = ::fork();
        if (init == 0) RunAsInit(body);
        ::_exit(WaitForStatus(init));
    }
    return WaitForStatus(outer);
}

bool CanUsePrivateProcessList(std::string& why) {
    static const int probe = RunWithPrivateProcessList([] { return ::getpid() == 1 ? 0 : 1; });
    why = probe == 0 ? "" : "this process may not make a process-id namespace (needs root)";
    return probe == 0;
}

} // namespace Testing
