// The process entry, run in a child process with a driver double: locale environment, the
// "-noservice" switch, daemonising, the fixed executable location, one-shot commands and signals.
#include "agent/main/entry/ClientEntry.h"
#include "agent/control/ControlManager.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using Testing::ScopedEnvironment;
using Testing::TemporaryFolder;

std::string PathText(const FileLocation& location) {
    const auto path = location.BinaryPathRef();
    return std::string(reinterpret_cast<const char*>(path.begin()), path.SizeInUnits());
}

// Writes what the entry left it to see into a report file, one "key=value" line each.
struct DriverDouble : ClientDriver {
    std::string report;
    bool oneShot = false;
    int oneShotCode = 0;
    std::vector<int> signalsToSelf;
    int sleepsForStop = 0; // sleeps of 50 ms at most while waiting for a stop

    bool ProcessClientCommands(int, char**, int& exitCode) override {
        if (!oneShot) return false;
        exitCode = oneShotCode;
        return true;
    }
    StopReason ClientMain(void* context, std::string& message, PowerHistory&) override {
        for (int signal : signalsToSelf)
            ::kill(::getpid(), signal);
        ControlManager& control = ControlManager::The();
        for (int i = 0; i < sleepsForStop && control.ServiceMessageLoop(); ++i)
            control.Sleep(50, 25, false);
        message = control.GetStopReasonDescription();
        const char* lcAll = std::getenv("LC_ALL");
        std::ofstream out(report);
        out << "context=" << (context ? "set" : "null") << "\n"
            << "LC_ALL=" << (lcAll ? lcAll : "(unset)") << "\n"
            << "executable=" << PathText(StoragePath::GetExecutableLocation()) << "\n"
            << "stop=" << message << "\n"
            << "sid=" << ::getsid(0) << "\n"
            << "pid=" << ::getpid() << "\n";
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            char target[256] = {};
            const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(),
                                            target, sizeof target - 1);
            out << "fd" << descriptor << "=" << (size > 0 ? target : "(closed)") << "\n";
        }
        out << "end=1\n";
        return static_cast<StopReason>(control.GetStopReason());
    }
};

struct EntryRun {
    int status = -1;
    std::map<std::string, std::string> report;
};

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Runs the entry in a child; waits for the report when the entry daemonises.
EntryRun RunEntry(std::vector<std::string> arguments, DriverDouble driver,
                  bool daemonises = false) {
    TemporaryFolder folder;
    driver.report = folder.Child("report");
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::_exit(ClientEntry(static_cast<int>(arguments.size()), argv.data(), driver));
    }
    EntryRun run;
    ::waitpid(pid, &run.status, 0);
    run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status);
    for (int i = 0; daemonises && i < 1000 && ReadReport(driver.report)["end"] != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run.report = ReadReport(driver.report);
    return run;
}

TEST(ClientEntryTest, LocaleEnvironment) {
    struct Case {
        const char* value;
        const char* seen;
    };
    const Case cases[] = {
        {"POSIX", "(unset)"}, {"posix", "posix"}, {"C", "C"}, {"POSIX ", "POSIX "}};
    for (const Case& c : cases) {
        ScopedEnvironment environment("LC_ALL", c.value);
        EXPECT_EQ(RunEntry({"ZELClient", "-noservice"}, {}).report["LC_ALL"], c.seen) << c.value;
    }
}

TEST(ClientEntryTest, NoServiceInAnyCaseAsAnyArgument) {
    struct Case {
        std::vector<std::string> arguments;
        bool foreground;
    };
    const Case cases[] = {
        {{"ZELClient", "-noservice"}, true},
        {{"ZELClient", "-NoSerVICE"}, true},
        {{"-NOSERVICE"}, true},
        {{"ZELClient", "x", "y", "-noService"}, true},
        {{"ZELClient", "-noservicex"}, false},
        {{"ZELClient", "noservice"}, false},
        {{"ZELClient", "-noservic"}, false},
        {{"ZELClient"}, false},
        {{"ZELClient", "-nose\xc9rvice"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        std::vector<std::string> copy = c.arguments;
        for (std::string& argument : copy)
            argv.push_back(argument.data());
        EXPECT_EQ(HasNoServiceArgument(static_cast<int>(argv.size()), argv.data()), c.foreground)
            << c.arguments.back();
    }
}

TEST(ClientEntryTest, ForegroundKeepsDescriptorsAndSession) {
    const EntryRun run = RunEntry({"/somewhere/else/agent", "-noservice"}, {});
    EXPECT_EQ(run.status, 0);
    auto report = run.report;
    EXPECT_EQ(report["context"], "null");
    EXPECT_EQ(report["executable"], cInstalledExecutable);
    EXPECT_EQ(report["sid"], std::to_string(::getsid(0)));
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        char target[256] = {};
        ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target,
                   sizeof target - 1);
        EXPECT_EQ(report["fd" + std::to_string(descriptor)], target);
    }
}

TEST(ClientEntryTest, DaemonisesIntoANewSessionOnDevNull) {
    const EntryRun run = RunEntry({"./ZELClient", "-noservicex"}, {}, true);
    EXPECT_EQ(run.status, 0) << "the parent exits 0";
    auto report = run.report;
    ASSERT_EQ(report["end"], "1");
    EXPECT_NE(report["sid"], std::to_string(::getsid(0)));
    EXPECT_NE(report["sid"], report["pid"]) << "the grandchild leads no session";
    for (const char* descriptor : {"fd0", "fd1", "fd2"})
        EXPECT_EQ(report[descriptor], "/dev/null");
    EXPECT_EQ(report["executable"], cInstalledExecutable);
}

TEST(ClientEntryTest, OneShotCommandReturnsItsCodeWithoutRunning) {
    for (const auto& arguments :
         {std::vector<std::string>{"ZELClient", "-register"},
          std::vector<std::string>{"ZELClient", "-register", "-noservice"}}) {
        DriverDouble driver;
        driver.oneShot = true;
        driver.oneShotCode = 3;
        const EntryRun run = RunEntry(arguments, driver);
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(run.report.empty()) << "no service run";
    }
}

TEST(ClientEntryTest, SignalsThatNeverEndItAndTheStopSignals) {
    struct Case {
        std::vector<int> signals;
        std::string stop;
        int sleepsForStop;
    };
    const Case cases[] = {
        {{SIGPIPE, SIGALRM, SIGXFSZ, SIGCHLD, SIGTERM}, "Service manager stop request", 400},
        {{SIGINT}, "Service manager stop request", 400},
        // No stop comes: the agent still runs when the short wait ends.
        {{SIGPIPE, SIGALRM, SIGXFSZ}, "No reason specified", 4},
    };
    for (const Case& c : cases) {
        DriverDouble driver;
        driver.signalsToSelf = c.signals;
        driver.sleepsForStop = c.sleepsForStop;
        EntryRun run = RunEntry({"ZELClient", "-noservice"}, driver);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.report["stop"], c.stop);
    }
}

} // namespace
