// The shutdown program started by posix_spawn, which is safe in a process with threads.
#include "platform/shutdown/UnixShutdown.h"

#include "platform/root/UnixPlatformRoot.h"

#include <cerrno>
#include <fcntl.h>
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
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace UnixPlatform
