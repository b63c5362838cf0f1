// The pipes, the fork and the child's steps up to exec. The child runs on a copy of one thread of
// a threaded process: it touches nothing of the agent's state, allocates nothing and calls only
// functions that are safe in a signal handler.
#include "agent/ui/channel/UIProcessLaunch.h"

#include "agent/eval/childworker/ChildSignals.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void CloseAll(std::initializer_list<int> descriptors) {
    for (const int descriptor : descriptors)
        if (descriptor >= 0) ::close(descriptor);
}

// Pointers to the strings, null-terminated, as exec takes them.
std::vector<char*> PointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::size_t Length(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

void WriteAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(descriptor, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Makes `descriptor` the child's `target` descriptor without close-on-exec.
void Install(int descriptor, int target, const char* dupFailure, const char* closeFailure,
             int reportDescriptor) {
    if (descriptor == target) {
        if (::fcntl(target, F_SETFD, 0) != 0) ChildErrorExit(dupFailure, reportDescriptor, errno);
        return;
    }
    if (::dup2(descriptor, target) < 0) ChildErrorExit(dupFailure, reportDescriptor, errno);
    if (::close(descriptor) != 0)
        ChildErrorExit(closeFailure, target == STDOUT_FILENO ? target : reportDescriptor, errno);
}

// Closes every descriptor from `first` on: all at once where the system can, else one by one up
// to `maximum`.
void CloseDescriptorsFrom(int first, int maximum) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    for (int descriptor = first; descriptor <= maximum; ++descriptor)
        ::close(descriptor);
}

[[noreturn]] void RunChild(const UIProcessPlan& plan, char* const* arguments,
                           char* const* environment, const int toChild[2], const int fromChild[2],
                           int maximumDescriptor) {
    if (::close(toChild[1]) != 0)
        ChildErrorExit("Child close of 'to child' write pipe failed", fromChild[1], errno);
    if (::close(fromChild[0]) != 0)
        ChildErrorExit("Child close of 'from child' read pipe failed", fromChild[1], errno);
    Install(toChild[0], STDIN_FILENO, "Child dup stdin failed",
            "Child close of 'to child' read pipe failed", fromChild[1]);
    Install(fromChild[1], STDOUT_FILENO, "Child dup stdout failed",
            "Child close of 'from child' write pipe failed", fromChild[1]);
    // Nothing of the agent's beyond the three standard descriptors: its sockets, files and the
    // pipes of other sessions stay out of the console user's reach.
    CloseDescriptorsFrom(STDERR_FILENO + 1, maximumDescriptor);
    ResetSignalsForExec();
    if (plan.switchIdentity) {
        if (::setgroups(plan.groups.size(), plan.groups.data()) != 0)
            ChildErrorExit("Child setgroups failed", STDOUT_FILENO, errno);
        if (::setgid(plan.group) != 0) ChildErrorExit("Child setgid failed", STDOUT_FILENO, errno);
        if (::setuid(plan.user) != 0) ChildErrorExit("Child setuid failed", STDOUT_FILENO, errno);
    }
    ::execve(plan.path.c_str(), arguments, environment);
    ChildErrorExit("Child execle returned", STDOUT_FILENO, errno);
}

} // namespace

std::vector<std::string> UIProcessEnvironment(const char* const* environment,
                                              const std::string& display,
                                              const std::string& xauthority,
                                              const std::string& localHostName) {
    std::vector<std::string> entries;
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
        if (StartsWith(*entry, "LANG") || StartsWith(*entry, "LC_")) entries.emplace_back(*entry);
    entries.push_back("DISPLAY=" + display);
    entries.push_back("XAUTHORITY=" + xauthority);
    entries.push_back("XAUTHLOCALHOSTNAME=" + localHostName);
    return entries;
}

UIProcessLaunch LaunchUIProcess(const UIProcessPlan& plan) {
    UIProcessLaunch launch;
    const std::vector<char*> arguments = PointersTo(plan.arguments);
    const std::vector<char*> environment = PointersTo(plan.environment);
    const long openMaximum = ::sysconf(_SC_OPEN_MAX);
    const int maximumDescriptor =
        openMaximum > 0 && openMaximum <= INT_MAX ? static_cast<int>(openMaximum) - 1 : 65535;
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        launch.code = IOChannelStatusCode::toChildPipeFailed;
        launch.error = errno;
        return launch;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        launch.code = IOChannelStatusCode::fromChildPipeFailed;
        launch.error = errno;
        CloseAll({toChild[0], toChild[1]});
        return launch;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        launch.code = IOChannelStatusCode::childProcessFailed;
        launch.error = errno;
        CloseAll({toChild[0], toChild[1], fromChild[0], fromChild[1]});
        return launch;
    }
    if (pid == 0)
        RunChild(plan, arguments.data(), environment.data(), toChild, fromChild, maximumDescriptor);

    launch.childExists = true;
    launch.pid = pid;
    if (::close(toChild[0]) != 0) {
        launch.code = IOChannelStatusCode::toChildReadCloseFailed;
        launch.error = errno;
        CloseAll({toChild[1], fromChild[0], fromChild[1]});
        return launch;
    }
    if (::close(fromChild[1]) != 0) {
        launch.code = IOChannelStatusCode::fromChildWriteCloseFailed;
        launch.error = errno;
        CloseAll({toChild[1], fromChild[0]});
        return launch;
    }
    launch.readDescriptor = fromChild[0];
    launch.writeDescriptor = toChild[1];
    return launch;
}

void ChildErrorExit(const char* message, int descriptor, int error) {
    // " (" + digits + ")\n", composed without the library's formatting.
    char tail[32];
    char digits[16];
    std::size_t count = 0;
    unsigned value = static_cast<unsigned>(error);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < sizeof digits);
    std::size_t length = 0;
    tail[length++] = ' ';
    tail[length++] = '(';
    while (count > 0)
        tail[length++] = digits[--count];
    tail[length++] = ')';
    tail[length++] = '\n';
    WriteAll(descriptor, message, Length(message));
    WriteAll(descriptor, tail, length);
    ::close(descriptor);
    unsigned left = 30;
    while (left > 0)
        left = ::sleep(left);
    ::_exit(255);
}
