// A program that a test starts (posix_spawn) with an environment of its own and its standard
// output and error sent to a file, and stops again by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

class ChildProcess {
public:
    // Starts `arguments[0]` (a path) with the arguments and the environment ("NAME=value"
    // entries); its standard input is /dev/null, its standard output and error are appended to
    // `outputPath`. Throws std::runtime_error when it cannot be started.
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& outputPath);
    // Stops the program if it still runs (Stop with a grace of ten seconds).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The wait status once the program has ended; nullopt while it runs. Does not block.
    std::optional<int> Poll();
    // Waits at most `timeout` for the end; the wait status, or nullopt when it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Sends SIGTERM, waits at most `grace`, then sends SIGKILL and waits; the wait status.
    int Stop(std::chrono::milliseconds grace);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end and returns its wait status; a program still running after
// `timeout` is killed and std::runtime_error thrown.
int RunProgram(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& outputPath,
               std::chrono::milliseconds timeout);

// The environment of this process without the locale variables (LANG, LANGUAGE, LC_*) and the
// Python search settings (PYTHONPATH, PYTHONHOME), with LC_ALL set to `locale` and Python told
// not to write byte-code files: a program started so runs as a service does, without LANG.
std::vector<std::string> ServiceEnvironment(const std::string& locale);

// "exit status N" or "signal N" for a wait status.
std::string DescribeWaitStatus(int status);

} // namespace Testing
