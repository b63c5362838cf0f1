// Recognition of the one-shot commands and "-restart", run as the process entry runs them: the
// process exits with the command's code. The agent is a child named "ZELClient" in a private
// process list; the service manager is a double whose start command leaves a mark.
#include "agent/commands/ClientCommands.h"
#include "agent/commands/tests/RunClientCommands.h"

#include "agent/main/service/tests/ServiceControlDouble.h"
#include "testing/Fixtures.h"
#include "testing/PrivateProcessList.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <utility>

namespace {

using namespace ServiceControlTesting;

enum class Agent { none, running, ignoringSigterm };

struct CommandSetUp {
    std::vector<std::string> arguments; // after the program name
    Agent agent = Agent::running;
    bool agentSurvivesSignals = false;
    bool startCommandRuns = true;
    std::string serviceFailure;
};

struct CommandRun {
    int status = -1; // the process's exit status
    std::string out;
    bool started = false; // the start command ran
    std::string sleeps;   // the pauses, in seconds
};

CommandRun RunCommand(const CommandSetUp& setUp) {
    CommandRun run;
    std::string why;
    if (!Testing::CanUsePrivateProcessList(why)) return run;
    Testing::TemporaryFolder folder;
    const std::string out = folder.Child("out");
    const std::string mark = folder.Child("started");
    const std::string sleeps = folder.Child("sleeps");
    run.status = Testing::RunWithPrivateProcessList([&] {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        if (setUp.agent != Agent::none)
            StartNamedChild("ZELClient", setUp.agent == Agent::ignoringSigterm);
        ServiceControlDouble service;
        if (setUp.startCommandRuns) service.start = {"/bin/sh", "-c", "echo > '" + mark + "'"};
        service.failure = setUp.serviceFailure;
        ServiceControlRecord record;
        ClientServiceHooks hooks =
            RecordingHooks(service, record, setUp.agent == Agent::ignoringSigterm);
        if (setUp.agentSurvivesSignals) hooks.sendSignal = [](pid_t, int) { return 0; };
        hooks.initScript = "/nonexistent/init.d/zelclient";
        ScopedClientServiceHooks installed(std::move(hooks));
        const int status = RunClientCommands(setUp.arguments);
        std::ofstream(sleeps) << record.sleeps.size();
        return status;
    });
    run.out = Testing::ReadWholeFile(out);
    run.started = ::access(mark.c_str(), F_OK) == 0;
    // A process that became the start command wrote no pauses.
    if (::access(sleeps.c_str(), F_OK) == 0) run.sleeps = Testing::ReadWholeFile(sleeps);
    return run;
}

#define SKIP_WITHOUT_PRIVATE_PROCESS_LIST()                                                        \
    do {                                                                                           \
        std::string why;                                                                           \
        if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;                          \
    } while (false)

TEST(ClientCommandsTest, RestartBehindAnUnrecognisedArgumentStopsAndStartsTheAgent) {
    SKIP_WITHOUT_PRIVATE_PROCESS_LIST();
    CommandSetUp setUp;
    setUp.arguments = {"-noservice", "-restart"};
    const CommandRun run = RunCommand(setUp);
    EXPECT_EQ(run.status, 0); // the start command's own status
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.sleeps, ""); // the process became the start command
    EXPECT_EQ(run.out, "");
}

TEST(ClientCommandsTest, RestartWithoutAnAgentPrintsNothingAndExits255) {
    SKIP_WITHOUT_PRIVATE_PROCESS_LIST();
    CommandSetUp setUp;
    setUp.arguments = {"-restart"};
    setUp.agent = Agent::none;
    const CommandRun run = RunCommand(setUp);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.started);
}

TEST(ClientCommandsTest, RestartThatCannotStopTheAgentExits254) {
    SKIP_WITHOUT_PRIVATE_PROCESS_LIST();
    CommandSetUp setUp;
    setUp.arguments = {"-restart"};
    setUp.agent = Agent::ignoringSigterm;
    setUp.agentSurvivesSignals = true;
    const CommandRun run = RunCommand(setUp);
    EXPECT_EQ(run.status, 254);
    EXPECT_EQ(run.sleeps, "30");
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.out, "");
}

TEST(ClientCommandsTest, RestartThatCannotStartTheAgentExits253AfterThePause) {
    SKIP_WITHOUT_PRIVATE_PROCESS_LIST();
    CommandSetUp setUp;
    setUp.arguments = {"-restart", "operands", "are", "ignored"};
    setUp.startCommandRuns = false;
    const CommandRun run = RunCommand(setUp);
    EXPECT_EQ(run.status, 253);
    EXPECT_EQ(run.sleeps, "2"); // one poll after SIGTERM and the pause before the last start
    EXPECT_EQ(run.out, "");
}

TEST(ClientCommandsTest, AnErrorInsideACommandIsPrintedAndExits255) {
    SKIP_WITHOUT_PRIVATE_PROCESS_LIST();
    CommandSetUp setUp;
    setUp.arguments = {"-restart"};
    setUp.serviceFailure = "the service manager is unreachable";
    const CommandRun run = RunCommand(setUp);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "Error: the service manager is unreachable\n");
    EXPECT_FALSE(run.started);
}

TEST(ClientCommandsTest, OnlyAnExactCommandNameIsRecognised) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"-noservice"},
                                               {"-Restart"},
                                               {"-restart "},
                                               {"restart"},
                                               {"--restart"},
                                               {"-restartnow"}}) {
        std::vector<std::string> all{"ZELClient"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int exitCode = 7;
        EXPECT_FALSE(ProcessClientCommands(static_cast<int>(all.size()), argv.data(), exitCode))
            << (arguments.empty() ? "" : arguments.front());
        EXPECT_EQ(exitCode, 0);
    }
}

TEST(ClientCommandsTest, TheProgramNameIsNeverTakenForACommand) {
    char name[] = "-restart";
    char* argv[] = {name, nullptr};
    int exitCode = 7;
    EXPECT_FALSE(ProcessClientCommands(1, argv, exitCode));
    EXPECT_EQ(exitCode, 0);
}

} // namespace
