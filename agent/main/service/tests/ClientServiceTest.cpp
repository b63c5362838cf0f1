// Service control of a running agent, against processes named "ZELClient" that the tests start in
// a private process list, a service manager double and pauses that only count.
#include "agent/main/service/ClientService.h"
#include "agent/main/service/tests/ServiceControlDouble.h"

#include "foundation/io/system/UnixProcFileSystem.h"
#include "testing/Fixtures.h"
#include "testing/PrivateProcessList.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using namespace ServiceControlTesting;

template <class T>
std::string Describe(const std::vector<T>& values) {
    std::ostringstream text;
    for (const T& value : values)
        text << value << ' ';
    return text.str();
}

#define REQUIRE(condition, what)                                                                   \
    do {                                                                                           \
        if (!(condition)) return std::string(what) + " (" #condition ")";                          \
    } while (false)

TEST(ClientServiceTest, TheCallingProcessIsNeverTakenForTheAgent) {
    RunWithOwnProcessList([] {
        ::prctl(PR_SET_NAME, "ZELClient");
        REQUIRE(GetClientPid() == 0, "the own process was found");
        bool running = true;
        REQUIRE(ClientIsRunning(running) && !running, "no agent should be running");
        return std::string();
    });
}

TEST(ClientServiceTest, FindsOnlyAProcessNamedExactlyZELClient) {
    RunWithOwnProcessList([] {
        const pid_t others[] = {StartNamedChild("zelclient"), StartNamedChild("ZELClient2"),
                                StartNamedChild("ZELClien")};
        REQUIRE(GetClientPid() == 0, "a process of another name was found");
        const pid_t agent = StartNamedChild("ZELClient");
        REQUIRE(GetClientPid() == agent, "the agent was not found");
        bool running = false;
        REQUIRE(ClientIsRunning(running) && running, "the agent should be running");
        for (const pid_t pid : others)
            ::kill(pid, SIGKILL);
        ::kill(agent, SIGKILL);
        return std::string();
    });
}

TEST(ClientServiceTest, AnUnreadableProcessListGivesNoAnswer) {
    UnixPlatform::SetProcFileSystemRoot("/nonexistent/proc");
    ServiceControlDouble service;
    ServiceControlRecord record;
    ScopedClientServiceHooks hooks(RecordingHooks(service, record));
    EXPECT_EQ(GetClientPid(), -1);
    bool running = true;
    EXPECT_FALSE(ClientIsRunning(running));
    EXPECT_FALSE(running);
    EXPECT_FALSE(StopClient());
    UnixPlatform::SetProcFileSystemRoot("/proc");
    EXPECT_TRUE(record.signals.empty());
}

TEST(ClientServiceTest, AnOnlineServiceIsDisabledAndPolledNeverSignalled) {
    RunWithOwnProcessList([] {
        const pid_t agent = StartNamedChild("ZELClient");
        struct Case {
            bool disableWorks;
            int disabledAtPoll;
            bool stopped;
            std::size_t sleeps;
        } const cases[] = {{true, 1, true, 1},
                           {true, 7, true, 7},
                           {true, 60, true, 60},
                           {true, 0, false, 60},
                           {false, 1, false, 0}};
        for (const Case& c : cases) {
            ServiceControlDouble service;
            service.online = true;
            service.disableWorks = c.disableWorks;
            service.disabledAtPoll = c.disabledAtPoll;
            ServiceControlRecord record;
            ScopedClientServiceHooks hooks(RecordingHooks(service, record));
            const std::string name = "case disabled at poll " + std::to_string(c.disabledAtPoll);
            REQUIRE(StopClient() == c.stopped, name + ": wrong result");
            REQUIRE(service.disableCalls == 1, name + ": one disable");
            REQUIRE(record.sleeps.size() == c.sleeps, name + ": polls " + Describe(record.sleeps));
            for (const unsigned seconds : record.sleeps)
                REQUIRE(seconds == 2, name + ": two seconds between polls");
            REQUIRE(record.signals.empty(), name + ": a signal was sent");
        }
        REQUIRE(IsAlive(agent), "the agent was signalled");
        ::kill(agent, SIGKILL);
        return std::string();
    });
}

TEST(ClientServiceTest, WithoutTheServiceTheAgentGetsSigtermFirst) {
    RunWithOwnProcessList([] {
        const pid_t agent = StartNamedChild("ZELClient");
        ServiceControlDouble service;
        ServiceControlRecord record;
        ScopedClientServiceHooks hooks(RecordingHooks(service, record));
        REQUIRE(StopClient(), "the agent was not stopped");
        REQUIRE(record.signals == std::vector<int>{SIGTERM}, "signals " + Describe(record.signals));
        REQUIRE(record.sleeps == std::vector<unsigned>{2}, "polls " + Describe(record.sleeps));
        REQUIRE(!IsAlive(agent), "the agent still runs");
        REQUIRE(service.disableCalls == 0, "the service was disabled");
        return std::string();
    });
}

TEST(ClientServiceTest, AnAgentThatIgnoresSigtermGetsSigkillAfterFifteenPolls) {
    RunWithOwnProcessList([] {
        const pid_t agent = StartNamedChild("ZELClient", true);
        ServiceControlDouble service;
        ServiceControlRecord record;
        ScopedClientServiceHooks hooks(RecordingHooks(service, record, true));
        REQUIRE(StopClient(), "the agent was not stopped");
        REQUIRE(record.signals == (std::vector<int>{SIGTERM, SIGKILL}),
                "signals " + Describe(record.signals));
        REQUIRE(record.sleeps.size() == 16, "polls " + Describe(record.sleeps));
        REQUIRE(!IsAlive(agent), "the agent still runs");
        return std::string();
    });
}

TEST(ClientServiceTest, AnAgentThatSurvivesBothSignalsIsNotStopped) {
    RunWithOwnProcessList([] {
        const pid_t agent = StartNamedChild("ZELClient", true);
        ServiceControlDouble service;
        ServiceControlRecord record;
        ClientServiceHooks swallowing = RecordingHooks(service, record);
        swallowing.sendSignal = [&record](pid_t, int signal) {
            record.signals.push_back(signal);
            return 0;
        };
        ScopedClientServiceHooks hooks(std::move(swallowing));
        REQUIRE(!StopClient(), "reported stopped");
        REQUIRE(record.signals == (std::vector<int>{SIGTERM, SIGKILL}),
                "signals " + Describe(record.signals));
        REQUIRE(record.sleeps.size() == 30, "polls " + Describe(record.sleeps));
        ::kill(agent, SIGKILL);
        return std::string();
    });
}

TEST(ClientServiceTest, NoPermissionToSignalGivesFalseAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start an agent of another user";
    RunWithOwnProcessList([] {
        const pid_t agent = StartNamedChild("ZELClient");
        const pid_t stopper = ::fork();
        if (stopper == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            ServiceControlDouble service;
            ServiceControlRecord record;
            ClientServiceHooks real = RecordingHooks(service, record);
            real.sendSignal = nullptr; // the real kill
            ScopedClientServiceHooks hooks(std::move(real));
            const bool stopped = StopClient();
            ::_exit(stopped ? 1 : record.sleeps.empty() ? 0 : 2);
        }
        int status = 0;
        ::waitpid(stopper, &status, 0);
        REQUIRE(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                "stopper ended with " + std::to_string(status));
        REQUIRE(IsAlive(agent), "the agent was stopped");
        ::kill(agent, SIGKILL);
        return std::string();
    });
}

TEST(ClientServiceTest, AnAgentGoneBetweenListingAndSignalCountsAsStopped) {
    RunWithOwnProcessList([] {
        StartNamedChild("ZELClient");
        ServiceControlDouble service;
        ServiceControlRecord record;
        ClientServiceHooks late = RecordingHooks(service, record);
        late.sendSignal = [&record](pid_t pid, int signal) {
            record.signals.push_back(signal);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return ::kill(pid, signal) == 0 ? 0 : errno;
        };
        ScopedClientServiceHooks hooks(std::move(late));
        REQUIRE(StopClient(), "reported not stopped");
        REQUIRE(record.signals == std::vector<int>{SIGTERM}, "signals " + Describe(record.signals));
        REQUIRE(record.sleeps.size() == 1, "polls " + Describe(record.sleeps));
        return std::string();
    });
}

TEST(ClientServiceTest, NoAgentIsStoppedWithoutSignalOrPause) {
    RunWithOwnProcessList([] {
        ServiceControlDouble service;
        ServiceControlRecord record;
        ScopedClientServiceHooks hooks(RecordingHooks(service, record));
        REQUIRE(StopClient(), "reported not stopped");
        REQUIRE(record.signals.empty() && record.sleeps.empty(), "signalled or paused");
        return std::string();
    });
}

TEST(ClientServiceTest, StartClientThatCannotRunAnyStartCommandReturnsFalseAfterThePause) {
    ServiceControlDouble service;
    ServiceControlRecord record;
    ClientServiceHooks missing = RecordingHooks(service, record);
    missing.initScript = "/nonexistent/init.d/zelclient";
    ScopedClientServiceHooks hooks(std::move(missing));
    EXPECT_FALSE(StartClient());
    EXPECT_EQ(record.sleeps, std::vector<unsigned>{30});
}

// The exit status of a child that calls StartClient with the given start command and init script.
int StartInChild(const std::vector<std::string>& start, const std::string& initScript) {
    const pid_t child = ::fork();
    if (child == 0) {
        ServiceControlDouble service;
        service.start = start;
        ServiceControlRecord record;
        ClientServiceHooks hooks = RecordingHooks(service, record);
        hooks.initScript = initScript;
        ScopedClientServiceHooks installed(std::move(hooks));
        StartClient();
        ::_exit(100 + static_cast<int>(record.sleeps.size()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClientServiceTest, StartClientBecomesTheServiceManagersStartCommand) {
    EXPECT_EQ(StartInChild({"/bin/sh", "-c", "exit 7"}, "/nonexistent/init"), 7);
}

// A command prints its message before it starts the agent; the start must not lose it when
// standard output is a file or a pipe, whose buffer an exec would otherwise drop.
TEST(ClientServiceTest, WhatWasPrintedBeforeTheStartIsWrittenOut) {
    Testing::TemporaryFolder folder;
    const std::string out = folder.Child("out");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::printf("Aborting key exchange because valid credentials already exist.\n");
        ServiceControlDouble service;
        service.start = {"/bin/true"};
        ServiceControlRecord record;
        ScopedClientServiceHooks hooks(RecordingHooks(service, record));
        StartClient();
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Testing::ReadWholeFile(out),
              "Aborting key exchange because valid credentials already exist.\n");
}

TEST(ClientServiceTest, StartClientFallsBackToTheInitScriptWithStart) {
    Testing::TemporaryFolder folder;
    const std::string seen = folder.Child("seen");
    const std::string script =
        folder.WriteFile("zelclient", "#!/bin/sh\necho \"$1\" > '" + seen + "'\nexit 5\n");
    ::chmod(script.c_str(), 0755);
    EXPECT_EQ(StartInChild({"/nonexistent/systemctl"}, script), 5);
    EXPECT_EQ(Testing::ReadWholeFile(seen), "start\n");
}

} // namespace
