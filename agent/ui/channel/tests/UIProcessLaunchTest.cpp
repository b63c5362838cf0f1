// The start of a user-interface process: the environment it is given, and the report of a
// program that cannot be run.
#include "agent/ui/channel/UIProcessLaunch.h"

#include "agent/ui/channel/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

using namespace uichanneltests;

TEST(UIProcessEnvironment, TheLocaleEntriesInTheirOrderThenTheXEntries) {
    const char* environment[] = {"PATH=/bin",      "LC_TIME=C", "LANG=C.UTF-8", "XLANG=x",
                                 "LANGUAGE=de",    "lc_all=x",  "LC=x",         "DISPLAY=:1",
                                 "LC_ALL=C.UTF-8", nullptr};
    EXPECT_EQ(
        UIProcessEnvironment(environment, ":5", "/tmp/xa", ""),
        (std::vector<std::string>{"LC_TIME=C", "LANG=C.UTF-8", "LANGUAGE=de", "LC_ALL=C.UTF-8",
                                  "DISPLAY=:5", "XAUTHORITY=/tmp/xa", "XAUTHLOCALHOSTNAME="}));
    EXPECT_EQ(UIProcessEnvironment(nullptr, "", "", "h"),
              (std::vector<std::string>{"DISPLAY=", "XAUTHORITY=", "XAUTHLOCALHOSTNAME=h"}));
}

TEST(LaunchUIProcess, AMissingProgramIsReportedOnThePipe) {
    UIProcessPlan plan;
    plan.path = "/nonexistent/XZELClientUI";
    plan.arguments = {"XZELClientUI"};
    const UIProcessLaunch launch = LaunchUIProcess(plan);
    ASSERT_EQ(launch.code, IOChannelStatusCode::started);
    ASSERT_TRUE(launch.childExists);
    std::string report;
    char buffer[64];
    for (ssize_t got; (got = ::read(launch.readDescriptor, buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(report, "Child execle returned (2)\n");
    // The child waits 30 seconds before it exits; the test ends it.
    EXPECT_EQ(WaitForExit(launch.pid, 0), -1);
    ::kill(launch.pid, SIGKILL);
    const int status = WaitForExit(launch.pid, 10);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    ::close(launch.readDescriptor);
    ::close(launch.writeDescriptor);
}

TEST(ChildErrorExit, ReportsTheTextAndTheErrorNumber) {
    for (const int error : {0, 7, 12345}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            ChildErrorExit("Child dup stdin failed", ends[1], error);
        }
        ::close(ends[1]);
        std::string report;
        char buffer[64];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(got));
        ::close(ends[0]);
        EXPECT_EQ(report, "Child dup stdin failed (" + std::to_string(error) + ")\n");
        ::kill(child, SIGKILL);
        WaitForExit(child, 10);
    }
}

// A child that may not take the session user's identity ends with its report. An agent that is
// no longer root stands in for a refusal: a forked copy of the test drops its rights first.
TEST(LaunchUIProcess, ARefusedIdentityIsReportedOnThePipe) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give its rights up";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t agent = ::fork();
    ASSERT_GE(agent, 0);
    if (agent == 0) {
        ::close(answer[0]);
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        UIProcessPlan plan;
        plan.path = "/bin/true";
        plan.arguments = {"XZELClientUI"};
        plan.switchIdentity = true;
        plan.groups = {0};
        const UIProcessLaunch launch = LaunchUIProcess(plan);
        char buffer[64];
        for (ssize_t got; (got = ::read(launch.readDescriptor, buffer, sizeof buffer)) > 0;)
            if (::write(answer[1], buffer, static_cast<std::size_t>(got)) != got) break;
        ::kill(launch.pid, SIGKILL);
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string report;
    char buffer[64];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    EXPECT_EQ(WaitForExit(agent, 10), 0);
    EXPECT_EQ(report, "Child setgroups failed (" + std::to_string(EPERM) + ")\n");
}
