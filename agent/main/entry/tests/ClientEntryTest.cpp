// The process entry, run in a child process with a driver double: locale environment, the
// "-noservice" switch, daemonising, the fixed executable location, one-shot commands, options
// that are no command, signals and the exit status of a service run.
#include "agent/main/entry/ClientEntry.h"
#include "agent/control/ControlManager.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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
    int sleepsForStop = 0;              // sleeps of 50 ms at most while waiting for a stop
    StopReason stopWith = NoStopReason; // recorded as the run starts when not 0

    std::string CommandsUsage() const override { return "       ZELClient -oneshot\n"; }
    std::unique_ptr<PowerHistory>
    CreatePowerHistory(PowerHistoryLogger& logger, PowerHistoryEnvironment& environment) override {
        return std::make_unique<PowerHistory>(logger, environment);
    }
    bool ProcessClientCommands(int, char**, int& exitCode) override {
        if (!oneShot) return false;
        exitCode = oneShotCode;
        return true;
    }
    StopReason ClientMain(void* context, std::string& message, PowerHistory&) override {
        if (stopWith != NoStopReason) ControlManager::The().SetStopRequest(stopWith);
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
    std::string out, err; // what the entry printed, when captured
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Runs the entry in a child; waits for the report when the entry daemonises. With `capture`,
// the child's standard output and error go to files that the run then holds.
EntryRun RunEntry(std::vector<std::string> arguments, DriverDouble driver, bool daemonises = false,
                  bool capture = false) {
    TemporaryFolder folder;
    driver.report = folder.Child("report");
    const std::string out = folder.Child("out"), err = folder.Child("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (capture &&
            (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)))
            ::_exit(127);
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
    if (capture) {
        run.out = ReadText(out);
        run.err = ReadText(err);
    }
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
    const EntryRun run = RunEntry({"./ZELClient"}, {}, true);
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

// An argument that is neither a command nor "-noservice" starts nothing: the usage goes to
// standard error and the exit status is 2. "-help" prints the usage, with the commands, and
// exits 0.
TEST(ClientEntryTest, AnOptionThatIsNoCommandStartsNothing) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        bool usageOnError;
    };
    const Case cases[] = {
        {{"ZELClient", "--help"}, 2, true},
        {{"ZELClient", "-h"}, 2, true},
        {{"ZELClient", "-bogus"}, 2, true},
        {{"ZELClient", "-noservice=1"}, 2, true},
        {{"ZELClient", "-updateCertificate"}, 2, true},
        {{"ZELClient", "-noservice", "extra"}, 2, true},
        {{"ZELClient", "-help"}, 0, false},
        {{"ZELClient", "-noservice", "-help"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const EntryRun run = RunEntry(c.arguments, {}, false, true);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.report.empty()) << "no service run";
        const std::string& usage = c.usageOnError ? run.err : run.out;
        EXPECT_NE(usage.find("usage: ZELClient [-noservice]"), std::string::npos) << usage;
        EXPECT_NE(usage.find("ZELClient -oneshot"), std::string::npos) << usage;
        EXPECT_EQ((c.usageOnError ? run.out : run.err), "");
        if (c.usageOnError) {
            EXPECT_NE(run.err.find("unknown option \"" + c.arguments.back() + "\""),
                      std::string::npos)
                << run.err;
        }
    }
    // A long argument is named by its beginning.
    const EntryRun run = RunEntry({"ZELClient", std::string(5000, 'x')}, {}, false, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_LT(run.err.size(), 1000u);
}

// A service run that the agent ended for a failure exits with the stop reason; one that was asked
// to stop (or had no reason) exits 0.
TEST(ClientEntryTest, AFailedServiceRunExitsWithItsStopReason) {
    const std::pair<StopReason, int> cases[] = {{ActionSiteMastheadLoadFailure, 21},
                                                {ActionSiteMissing, 4},
                                                {DuplicateInstance, 26},
                                                {ServiceStop, 0},
                                                {ServiceShutdown, 0},
                                                {NoStopReason, 0}};
    for (const auto& [reason, status] : cases) {
        DriverDouble driver;
        driver.stopWith = reason;
        EXPECT_EQ(RunEntry({"ZELClient", "-noservice"}, driver).status, status) << reason;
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
