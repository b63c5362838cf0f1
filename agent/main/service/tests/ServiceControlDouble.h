// Test helpers of service control: a service manager double, hooks that record pauses and
// signals, children that carry the agent's process name, and runs that see only their own
// processes.
#pragma once

#include "agent/main/service/ClientService.h"
#include "agent/main/service/ServiceControl.h"
#include "testing/Fixtures.h"
#include "testing/PrivateProcessList.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ServiceControlTesting {

class ServiceControlDouble : public ServiceControl {
public:
    bool online = false;
    bool disableWorks = true;
    // The poll at which the service reads as disabled; 0: never.
    int disabledAtPoll = 0;
    int disableCalls = 0;
    int polls = 0;
    std::vector<std::string> start{"/nonexistent/systemctl", "enable", "--now"};
    // When not empty, asking whether the service is online raises std::runtime_error with it.
    std::string failure;

    bool IsOnline() override {
        if (!failure.empty()) throw std::runtime_error(failure);
        return online;
    }
    bool Disable() override {
        ++disableCalls;
        return disableWorks;
    }
    bool IsDisabled() override { return ++polls == disabledAtPoll; }
    std::vector<std::string> StartCommand() const override { return start; }
};

inline void ReapChildren() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// A child that carries `name` as its command name and waits for a signal; with `ignoreTerm` it
// survives SIGTERM.
inline pid_t StartNamedChild(const char* name, bool ignoreTerm = false) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::prctl(PR_SET_NAME, name);
        if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return pid;
}

inline bool IsAlive(pid_t pid) {
    ReapChildren();
    return ::kill(pid, 0) == 0;
}

// What a test records of the hooks it installs.
struct ServiceControlRecord {
    std::vector<unsigned> sleeps;
    std::vector<int> signals;
};

// Hooks that record the pauses and signals. A signal that ends the agent (SIGKILL, and SIGTERM
// unless the agent ignores it) is followed by the wait for its end, so that the next poll finds
// it gone as it would after a real pause.
inline ClientServiceHooks RecordingHooks(ServiceControlDouble& service,
                                         ServiceControlRecord& record,
                                         bool agentIgnoresTerm = false) {
    ClientServiceHooks hooks;
    hooks.service = &service;
    hooks.sleep = [&record](unsigned seconds) {
        record.sleeps.push_back(seconds);
        ReapChildren();
    };
    hooks.sendSignal = [&record, agentIgnoresTerm](pid_t pid, int signal) {
        record.signals.push_back(signal);
        if (::kill(pid, signal) != 0) return errno;
        if (signal == SIGKILL || !agentIgnoresTerm) ::waitpid(pid, nullptr, 0);
        return 0;
    };
    return hooks;
}

// Runs `body` where it sees only its own processes; the body returns what went wrong, or "".
inline void RunWithOwnProcessList(const std::function<std::string()>& body) {
    std::string why;
    if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;
    Testing::TemporaryFolder folder;
    const std::string report = folder.Child("report");
    const int status = Testing::RunWithPrivateProcessList([&] {
        const std::string failure = body();
        std::ofstream(report) << failure;
        return failure.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << Testing::ReadWholeFile(report);
}

} // namespace ServiceControlTesting
