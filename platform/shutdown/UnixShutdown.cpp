// The shutdown program started by posix_spawn, which is safe in a process with threads, with the
// standard descriptors only and every signal at its default.
#include "platform/shutdown/UnixShutdown.h"

#include "platform/root/UnixPlatformRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace UnixPlatform {

namespace {

// posix_spawn_file_actions_t with its clean-up.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// posix_spawnattr_t with its clean-up, set for a clean start: every signal at its default
// action and none blocked, whatever the agent ignores (SIGXFSZ) or blocks.
class CleanSignals {
public:
    CleanSignals() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~CleanSignals() { ::posix_spawnattr_destroy(&attributes_); }
    CleanSignals(const CleanSignals&) = delete;
    CleanSignals& operator=(const CleanSignals&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

} // namespace

std::string ShutdownProgram() {
    return PlatformPath("/usr/sbin/shutdown");
}

std::vector<std::string> ShutdownArguments(bool restart, std::uint32_t graceSeconds,
                                           const std::string& message) {
    const std::uint64_t minutes = (static_cast<std::uint64_t>(graceSeconds) + 59) / 60;
    return {restart ? "-r" : "-P", "+" + std::to_string(minutes), message};
}

int Shutdown(bool restart, std::uint32_t graceSeconds, const std::string& message) {
    const std::string program = ShutdownProgram();
    std::vector<std::string> arguments = ShutdownArguments(restart, graceSeconds, message);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    // Only the standard descriptors reach the program.
    ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    const CleanSignals signals;
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), actions.Get(), signals.Get(), argv.data(),
                      environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace UnixPlatform
