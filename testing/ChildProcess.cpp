// Starting, polling and stopping a test's child program with posix_spawn and waitpid.
#include "testing/ChildProcess.h"
#include "testing/ScopedLocale.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace Testing {
namespace {

// posix_spawn's argument and environment vectors, pointing into the given strings.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The file actions of a child: standard input from /dev/null, output and errors to a file.
class FileActions {
public:
    explicit FileActions(const std::string& outputPath) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions_, 1, 2);
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::string& outputPath) {
    if (arguments.empty()) throw std::runtime_error("a child process needs a program");
    const FileActions actions(outputPath);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const int error =
        posix_spawn(&pid_, arguments[0].c_str(), actions.Get(), nullptr, argv.data(), envp.data());
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !Poll()) Stop(std::chrono::seconds(10));
}

std::optional<int> ChildProcess::Poll() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    pid_t ended = 0;
    do {
        ended = waitpid(pid_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == pid_) status_ = status;
    return status_;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Poll();
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (!Poll()) {
        kill(pid_, SIGTERM);
        if (!Wait(grace)) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(30));
        }
    }
    return status_.value_or(-1);
}

int RunProgram(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& outputPath,
               std::chrono::milliseconds timeout) {
    ChildProcess child(arguments, environment, outputPath);
    if (const std::optional<int> status = child.Wait(timeout)) return *status;
    child.Stop(std::chrono::seconds(1));
    throw std::runtime_error(arguments[0] + " did not end in time");
}

std::vector<std::string> ServiceEnvironment(const std::string& locale) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (IsLocaleVariable(name) || name == "PYTHONPATH" || name == "PYTHONHOME" ||
            name == "PYTHONDONTWRITEBYTECODE")
            continue;
        result.emplace_back(text);
    }
    result.push_back("LC_ALL=" + locale);
    result.push_back("PYTHONDONTWRITEBYTECODE=1");
    return result;
}

std::string DescribeWaitStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

} // namespace Testing
