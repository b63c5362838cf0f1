// The agent's systemd unit: what it says, that systemd accepts it (when systemd-analyze is
// installed), and that the install step puts it in the unit folder. systemctl is asked through a
// stand-in script that answers as systemd would.
#include "agent/main/service/ServiceControl.h"

#include "testing/Fixtures.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

const std::string cUnitSource = Testing::SourcePath("packaging/systemd/zelclient.service");

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : Lines(text))
        if (line == wanted) return true;
    return false;
}

// A service gets no LANG from systemd: the unit gives the agent, and so the user-interface
// programs it starts, a UTF-8 locale.
TEST(ServiceUnitTest, RunsTheAgentInTheForegroundAndLeavesActionChildrenRunning) {
    const std::string unit = Testing::ReadWholeFile(cUnitSource);
    for (const char* line :
         {"[Service]", "Type=simple", "Environment=LANG=C.UTF-8",
          "ExecStart=/opt/ZELClient/bin/ZELClient -noservice", "KillMode=process",
          "Restart=on-failure", "[Install]", "WantedBy=multi-user.target"})
        EXPECT_TRUE(HasLine(unit, line)) << line;
}

// Runs `arguments` in a child that sees `opt` as /opt; its output and exit status.
int RunWithOpt(const std::string& opt, const std::vector<std::string>& arguments,
               std::string& output) {
    Testing::TemporaryFolder streams;
    const std::string outputPath = streams.Child("output");
    const pid_t child = ::fork();
    if (child == 0) {
        if (!Testing::EnterPrivateOptFolders(opt, opt, opt).empty()) ::_exit(126);
        const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    output = Testing::ReadWholeFile(outputPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServiceUnitTest, SystemdAcceptsTheUnit) {
    const char* analyze = "/usr/bin/systemd-analyze";
    if (::access(analyze, X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
    std::string why;
    if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
    // The agent as installed, so that systemd finds the program the unit starts.
    Testing::TemporaryFolder opt;
    ::mkdir(opt.Child("ZELClient").c_str(), 0755);
    ::mkdir(opt.Child("ZELClient/bin").c_str(), 0755);
    const std::string program = opt.WriteFile("ZELClient/bin/ZELClient", "#!/bin/sh\nexit 0\n");
    ::chmod(program.c_str(), 0755);
    Testing::TemporaryFolder units;
    const std::string unit =
        units.WriteFile("zelclient.service", Testing::ReadWholeFile(cUnitSource));
    std::string output;
    EXPECT_EQ(RunWithOpt(opt.Path(), {analyze, "verify", unit}, output), 0) << output;
    EXPECT_EQ(output.find("zelclient.service"), std::string::npos) << output;
}

TEST(ServiceUnitTest, InstallPutsTheUnitInTheSystemdUnitFolder) {
    Testing::TemporaryFolder root;
    const std::string command = "DESTDIR='" + root.Path() +
                                "' '" ZEL_CMAKE_COMMAND "' --install '" + Testing::BuildPath("") +
                                "' --component service >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string installed = root.Path() + ZEL_SYSTEMD_UNIT_DIR "/zelclient.service";
    EXPECT_EQ(Testing::ReadWholeFile(installed), Testing::ReadWholeFile(cUnitSource));
}

// A stand-in for systemctl that prints `active` for "is-active", `enabled` for "is-enabled"
// and exits with `disableStatus` for "disable"; it logs its arguments.
class SystemctlDouble {
public:
    SystemctlDouble(const std::string& active, const std::string& enabled, int disableStatus)
        : log_(folder_.Child("log")) {
        path_ = folder_.WriteFile(
            "systemctl", "#!/bin/sh\necho \"$*\" >> '" + log_ + "'\ncase \"$1\" in\n" +
                             "is-active) " + Answer(active) + "; exit 3;;\n" + "is-enabled) " +
                             Answer(enabled) + "; exit 1;;\n" + "disable) exit " +
                             std::to_string(disableStatus) + ";;\nesac\nexit 0\n");
        ::chmod(path_.c_str(), 0755);
    }
    const std::string& Path() const { return path_; }
    std::string Log() const { return Testing::ReadWholeFile(log_); }

private:
    static std::string Answer(const std::string& text) {
        return text.empty() ? ":" : "echo '" + text + "'";
    }
    Testing::TemporaryFolder folder_;
    std::string log_;
    std::string path_;
};

TEST(SystemdServiceControlTest, OnlineIsAnActiveUnit) {
    struct Case {
        const char* active;
        bool online;
    } const cases[] = {{"active", true},  {"inactive", false}, {"activating", false},
                       {"failed", false}, {"", false},         {"active ", false}};
    for (const Case& c : cases) {
        SystemctlDouble systemctl(c.active, "enabled", 0);
        SystemdServiceControl control(systemctl.Path());
        EXPECT_EQ(control.IsOnline(), c.online) << '"' << c.active << '"';
        EXPECT_EQ(systemctl.Log(), "is-active zelclient.service\n");
    }
    EXPECT_FALSE(SystemdServiceControl("/nonexistent/systemctl").IsOnline());
}

TEST(SystemdServiceControlTest, DisablingIsALastingDisableThatStopsTheUnit) {
    SystemctlDouble works("active", "enabled", 0);
    EXPECT_TRUE(SystemdServiceControl(works.Path()).Disable());
    EXPECT_EQ(works.Log(), "disable --now zelclient.service\n");
    SystemctlDouble refuses("active", "enabled", 1);
    EXPECT_FALSE(SystemdServiceControl(refuses.Path()).Disable());
    EXPECT_FALSE(SystemdServiceControl("/nonexistent/systemctl").Disable());
}

TEST(SystemdServiceControlTest, DisabledIsNeitherActiveNorEnabled) {
    struct Case {
        const char* active;
        const char* enabled;
        bool disabled;
    } const cases[] = {{"inactive", "disabled", true}, {"failed", "disabled", true},
                       {"active", "disabled", false},  {"inactive", "enabled", false},
                       {"", "disabled", false},        {"inactive", "", false}};
    for (const Case& c : cases) {
        SystemctlDouble systemctl(c.active, c.enabled, 0);
        EXPECT_EQ(SystemdServiceControl(systemctl.Path()).IsDisabled(), c.disabled)
            << c.active << " / " << c.enabled;
    }
    EXPECT_FALSE(SystemdServiceControl("/nonexistent/systemctl").IsDisabled());
}

TEST(SystemdServiceControlTest, TheStartCommandEnablesAndStartsTheUnit) {
    EXPECT_EQ(
        SystemdServiceControl().StartCommand(),
        (std::vector<std::string>{"/usr/bin/systemctl", "enable", "--now", "zelclient.service"}));
}

TEST(SystemdServiceControlTest, AnAnswerIsItsFirstLineAndALongOneIsCut) {
    std::string answer;
    int status = 0;
    ASSERT_TRUE(RunForAnswer({"/bin/sh", "-c", "printf 'one\\ntwo\\n'; exit 4"}, answer, status));
    EXPECT_EQ(answer, "one");
    EXPECT_EQ(status, 4);
    ASSERT_TRUE(
        RunForAnswer({"/bin/sh", "-c", "head -c 1000000 /dev/zero | tr '\\0' a"}, answer, status));
    EXPECT_EQ(answer.size(), 4096u);
    EXPECT_FALSE(RunForAnswer({"/nonexistent/program"}, answer, status));
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(RunForAnswer({}, answer, status));
}

} // namespace
