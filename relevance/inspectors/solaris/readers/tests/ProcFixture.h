// Test support for process readers and inspectors: a process file system of the test's own (a
// temporary folder that stands for /proc while the fixture lives), with processes described by
// their stat, status, cmdline and environ files; and a forked child whose memory the test reads.
#pragma once

#include "foundation/io/system/UnixProcFileSystem.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace proctests {

struct FixtureProcess {
    std::string pid;
    std::string name;
    long ppid = 1;
    unsigned uid = 0;
    unsigned euid = 0;
    // NUL-separated strings, as the process file holds them.
    std::string cmdline;
    std::string environ;
};

class ProcFixture {
public:
    ProcFixture() { UnixPlatform::SetProcFileSystemRoot(folder_.Path()); }
    ~ProcFixture() { UnixPlatform::SetProcFileSystemRoot("/proc"); }
    ProcFixture(const ProcFixture&) = delete;
    ProcFixture& operator=(const ProcFixture&) = delete;

    void Add(const FixtureProcess& p) {
        std::filesystem::create_directories(folder_.Child(p.pid));
        Write(p.pid + "/stat",
              p.pid + " (" + p.name + ") S " + std::to_string(p.ppid) + " 1 1 0 -1 4194560\n");
        Write(p.pid + "/status", "Name:\t" + p.name + "\nUid:\t" + std::to_string(p.uid) + "\t" +
                                     std::to_string(p.euid) + "\t0\t0\n");
        Write(p.pid + "/cmdline", p.cmdline);
        Write(p.pid + "/environ", p.environ);
    }
    void Write(const std::string& name, const std::string& content) {
        folder_.WriteFile(name, content);
    }
    // A process folder without any file.
    void AddEmpty(const std::string& pid) {
        std::filesystem::create_directories(folder_.Child(pid));
    }
    const std::string& Path() const { return folder_.Path(); }

private:
    Testing::TemporaryFolder folder_;
};

// A forked copy of the test process that runs `work` (with the two ends of its command pipe:
// it reads a command byte, acts, answers one byte) until the test ends it. Its memory holds what
// the test's memory held at the fork, at the same addresses.
class ForkedChild {
public:
    // `act` runs in the child for each command byte received; the child answers after it.
    explicit ForkedChild(std::function<void(char)> act) {
        EXPECT_EQ(::pipe(toChild_), 0);
        EXPECT_EQ(::pipe(fromChild_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild_[1]);
            ::close(fromChild_[0]);
            char command = 0;
            while (::read(toChild_[0], &command, 1) == 1) {
                act(command);
                if (::write(fromChild_[1], &command, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(toChild_[0]);
        ::close(fromChild_[1]);
    }
    ~ForkedChild() {
        ::close(toChild_[1]);
        ::close(fromChild_[0]);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t Pid() const { return pid_; }
    // Sends a command and waits until the child has carried it out.
    void Tell(char command) {
        ASSERT_EQ(::write(toChild_[1], &command, 1), 1);
        char answer = 0;
        ASSERT_EQ(::read(fromChild_[0], &answer, 1), 1);
    }

private:
    pid_t pid_ = -1;
    int toChild_[2] = {-1, -1};
    int fromChild_[2] = {-1, -1};
};

// Runs `check` in a forked child that has given up root for the user "nobody" (65534), and
// returns its exit status (the value `check` returned), or -1 when it could not drop root.
inline int RunWithoutRoot(const std::function<int()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// Runs `action` without root as above: 0 when it throws an E, 1 when it throws nothing, 2 when it
// throws something else, -1 when root could not be given up.
template <class E>
int ThrowsWithoutRoot(const std::function<void()>& action) {
    return RunWithoutRoot([&] {
        try {
            action();
        } catch (const E&) {
            return 0;
        } catch (...) {
            return 2;
        }
        return 1;
    });
}

} // namespace proctests
