// Asking systemd about the agent's unit. Each question runs systemctl once and reads the first
// line it prints; a systemctl that cannot be started answers nothing, which the callers take as
// "not online" and "not known to be disabled".
#include "agent/main/service/ServiceControl.h"

#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <utility>

extern char** environ;

namespace {

// Enough for any state word; the rest of a long answer is read and dropped.
constexpr std::size_t cAnswerLimit = 4096;

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        if (text.size() < cAnswerLimit)
            text.append(buffer,
                        std::min(static_cast<std::size_t>(got), cAnswerLimit - text.size()));
    }
}

int WaitForEnd(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t ended = WaitForChild(pid, status, 0);
        if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR) return -1;
    }
}

bool SystemctlAnswers(const std::string& systemctl, const char* question, const char* expected) {
    std::string answer;
    int status = 0;
    return RunForAnswer({systemctl, question, cZELClientUnit}, answer, status) &&
           answer == expected;
}

bool SystemctlAnswered(const std::string& systemctl, const char* question, std::string& answer) {
    int status = 0;
    return RunForAnswer({systemctl, question, cZELClientUnit}, answer, status) && !answer.empty();
}

} // namespace

bool RunForAnswer(const std::vector<std::string>& arguments, std::string& answer, int& status) {
    answer.clear();
    status = -1;
    int ends[2];
    if (arguments.empty() || ::pipe2(ends, O_CLOEXEC) != 0) return false;
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.Get(), writing.Get(), 1);
    ::posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0)
        return false;
    writing.Close();
    const std::string output = ReadAll(reading.Get());
    status = WaitForEnd(pid);
    answer = output.substr(0, output.find('\n'));
    return true;
}

SystemdServiceControl::SystemdServiceControl(std::string systemctl)
    : systemctl_(std::move(systemctl)) {}

bool SystemdServiceControl::IsOnline() {
    return SystemctlAnswers(systemctl_, "is-active", "active");
}

bool SystemdServiceControl::Disable() {
    std::string answer;
    int status = -1;
    return RunForAnswer({systemctl_, "disable", "--now", cZELClientUnit}, answer, status) &&
           status == 0;
}

bool SystemdServiceControl::IsDisabled() {
    std::string active;
    std::string enabled;
    return SystemctlAnswered(systemctl_, "is-active", active) &&
           SystemctlAnswered(systemctl_, "is-enabled", enabled) && active != "active" &&
           enabled != "enabled";
}

std::vector<std::string> SystemdServiceControl::StartCommand() const {
    return {systemctl_, "enable", "--now", cZELClientUnit};
}
