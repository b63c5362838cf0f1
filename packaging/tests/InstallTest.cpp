// The installation as `cmake --install` lays it out, always into a staging folder (DESTDIR): the
// files of each component, the installed programs starting from there, the installed agent
// running against the loopback relay up to its service loop, and systemd accepting the installed
// unit. Each program runs in a private mount namespace whose /opt is the staging folder's opt.
#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the agent runs from: the only install prefix this test accepts.
const std::string cAgentPrefix = "/opt/ZELClient";

// The install prefix of the build tree under test, as its cache holds it ("" when none is read).
std::string BuildInstallPrefix() {
    std::ifstream cache(Testing::BuildPath("CMakeCache.txt"));
    const std::string key = "CMAKE_INSTALL_PREFIX:";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0 && line.find('=') != std::string::npos)
            return line.substr(line.find('=') + 1);
    return "";
}

// Why the tree's installation cannot be tested, "" when it can: an agent installed anywhere but
// its own folder does not run.
std::string PrefixProblem(const std::string& prefix) {
    if (prefix == cAgentPrefix) return "";
    return "this build installs into '" + prefix + "' (CMAKE_INSTALL_PREFIX), but the agent runs " +
           "only from " + cAgentPrefix +
           ": configure the build with -DCMAKE_INSTALL_PREFIX=" + cAgentPrefix +
           " or without an install prefix";
}

const std::string cPrefix = BuildInstallPrefix();
const std::string cBin = cPrefix.substr(cPrefix.empty() ? 0 : 1) + "/bin/";
const std::string cUnit = std::string(ZEL_SYSTEMD_UNIT_DIR).substr(1) + "/zelclient.service";
const std::vector<std::string> cPrograms = {cBin + "ZELClient", cBin + "ovk", cBin + "xovk",
                                            cBin + "XZELClientUI", cBin + "XKivUI"};
const std::vector<std::string> cCryptoBuilds = {cBin + "libZELcrypto.so",
                                                cBin + "libZELcryptoFIPS.so"};
const std::string cZoneCalls =
    cPrefix.substr(cPrefix.empty() ? 0 : 1) + "/lib/libplatform_zones.so";

// The build tree installed into a new staging folder; `component` empty installs every one.
class StagedInstall {
public:
    explicit StagedInstall(const std::string& component = "") {
        output = PrefixProblem(cPrefix);
        if (!output.empty()) return;
        std::vector<std::string> command = {ZEL_CMAKE_COMMAND, "--install", Testing::BuildPath("")};
        if (!component.empty()) command.insert(command.end(), {"--component", component});
        std::vector<std::string> environment = Testing::ServiceEnvironment("C.UTF-8");
        environment.push_back("DESTDIR=" + stage.Path());
        status = Testing::RunProgram(command, environment, outer.Child("install.out"), 300s);
        output = Testing::ReadWholeFile(outer.Child("install.out"));
    }
    std::string Path(const std::string& relative) const { return stage.Child(relative); }
    std::string Opt() const { return stage.Child("opt"); }
    // Every file and link below the staging folder, relative to it.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage.Path()))
            if (!entry.is_directory() || entry.is_symlink())
                files.push_back(entry.path().lexically_relative(stage.Path()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    Testing::TemporaryFolder outer; // what the install step prints
    Testing::TemporaryFolder stage;
    int status = -1;
    std::string output;
};

std::vector<std::string> Sorted(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return Sorted(all);
}

// The tree under test installs where the agent runs from, and any other prefix is named as the
// reason its installation cannot be tested.
TEST(InstallTest, TheBuildInstallsWhereTheAgentRunsFrom) {
    EXPECT_EQ(PrefixProblem(cPrefix), "");
    for (const std::string prefix :
         {"/usr/local", "/opt/ZELClient/", "/opt", "/opt/zelclient", ""}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        const std::string problem = PrefixProblem(prefix);
        EXPECT_NE(problem.find("installs into '" + prefix + "'"), std::string::npos) << problem;
        EXPECT_NE(problem.find("runs only from /opt/ZELClient"), std::string::npos) << problem;
    }
}

TEST(InstallTest, EachComponentInstallsItsFilesAndNothingElse) {
    const std::vector<std::string> programs = Joined({cPrograms, cCryptoBuilds, {cZoneCalls}});
    const std::map<std::string, std::vector<std::string>> cases = {
        {"", Joined({programs, {cUnit}})}, {"programs", programs}, {"service", {cUnit}}};
    for (const auto& [component, expected] : cases) {
        SCOPED_TRACE("component '" + component + "'");
        const StagedInstall install(component);
        ASSERT_EQ(install.status, 0) << install.output;
        EXPECT_EQ(install.Files(), expected) << install.output;
    }
}

// The compliance interface writes its answers into a folder it never makes itself: the
// installation makes it, with the programs.
TEST(InstallTest, TheProgramsComeWithTheComplianceResponseFolder) {
    for (const std::string component : {"", "programs"}) {
        SCOPED_TRACE("component '" + component + "'");
        const StagedInstall install(component);
        ASSERT_EQ(install.status, 0) << install.output;
        struct stat status {};
        ASSERT_EQ(::lstat(install.Path("var/opt/ZELClient/ResponseDir").c_str(), &status), 0)
            << install.output;
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0755u);
    }
    const StagedInstall service("service");
    ASSERT_EQ(service.status, 0) << service.output;
    EXPECT_FALSE(fs::exists(service.Path("var/opt/ZELClient")));
}

TEST(InstallTest, TheProgramsAreExecutableAndTheCryptoBuildsLinkTheSystemLibrary) {
    const StagedInstall install("programs");
    ASSERT_EQ(install.status, 0) << install.output;
    for (const std::string& program : cPrograms)
        EXPECT_EQ(::access(install.Path(program).c_str(), X_OK), 0) << program;
    // As the build links them beside the agent: the agent's TLS library finds the same crypto
    // library loaded.
    for (const std::string& build : cCryptoBuilds) {
        ASSERT_TRUE(fs::is_symlink(install.Path(build))) << build;
        EXPECT_EQ(fs::read_symlink(install.Path(build)),
                  fs::read_symlink(fs::path(Testing::BuildPath(ZEL_CLIENT_PROGRAM)).parent_path() /
                                   fs::path(build).filename()))
            << build;
    }
    const StagedInstall unit("service");
    ASSERT_EQ(unit.status, 0) << unit.output;
    EXPECT_EQ(Testing::ReadWholeFile(unit.Path(cUnit)),
              Testing::ReadWholeFile(Testing::SourcePath("packaging/systemd/zelclient.service")));
}

// Runs `program` of the installed tree (its path as the namespace sees it) with /opt the staging
// folder's and empty agent folders, without a display; `environment` is added.
Testing::OptFoldersRun
RunInstalled(const StagedInstall& install, const std::string& program,
             const std::vector<std::string>& arguments, const std::string& input = "",
             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    Testing::TemporaryFolder varOpt, etcOpt;
    Testing::OptFoldersInvocation invocation;
    invocation.varOpt = varOpt.Path();
    invocation.etcOpt = etcOpt.Path();
    invocation.opt = install.Opt();
    invocation.arguments = arguments;
    invocation.input = input;
    invocation.environment = {{"LC_ALL", "C.UTF-8"}, {"DISPLAY", ""}};
    invocation.environment.insert(invocation.environment.end(), environment.begin(),
                                  environment.end());
    return Testing::RunInPrivateOptFolders(program, invocation);
}

// Each installed program finds every library it links from the installed tree (the loader lists
// them and stops), the zone calls in the installed lib folder; ovk answers, and the X launcher,
// without a display, says so in its own words.
TEST(InstallTest, EachInstalledProgramStartsFromTheInstalledTree) {
    std::string why;
    if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
    const StagedInstall install("programs");
    ASSERT_EQ(install.status, 0) << install.output;
    for (const std::string& program : cPrograms) {
        SCOPED_TRACE(program);
        const Testing::OptFoldersRun run =
            RunInstalled(install, "/" + program, {}, "", {{"LD_TRACE_LOADED_OBJECTS", "1"}});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("not found"), std::string::npos) << run.out;
        // The agent and the query tools call the zone functions; the X programs do not.
        const bool zoneCalls = program.find("/X") == std::string::npos;
        EXPECT_EQ(run.out.find(cPrefix + "/bin/../lib/libplatform_zones.so") != std::string::npos,
                  zoneCalls)
            << run.out;
    }
    struct Case {
        const char* program;
        const char* input;
        int status;
        const char* output; // in standard output and error together
    };
    const Case cases[] = {
        {"ovk", "\"ab\" & \"cd\"\n", 0, "A: abcd"},
        {"xovk", "", 1, "Can't open display"},
        {"XKivUI", "", 255, "XKivZELClientUI: Can't open display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Testing::OptFoldersRun run =
            RunInstalled(install, "/" + cBin + c.program, {}, c.input);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.output), std::string::npos) << run.out << run.err;
    }
}

// The agent as installed: its settings applied with "-setSettings", then the service run in the
// foreground against the loopback relay, with the masthead and the empty settings file that the
// administrator leaves, until it enters its service loop.
class InstalledAgentTest : public ::testing::TestWithParam<const char*> {
protected:
    std::vector<std::string> Command(const std::vector<std::string>& arguments,
                                     bool privateProcesses) const {
        std::vector<std::string> command = {Testing::BuildPath(ZEL_CLIENT_LAUNCHER)};
        if (privateProcesses) command.push_back("--private-processes");
        for (const std::string& part :
             {varOpt.Path(), etcOpt.Path(), install.Opt(), "/" + cBin + "ZELClient"})
            command.push_back(part);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    std::string Log() const {
        std::string text;
        std::error_code error;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(varOpt.Child("ZELClient/__ZELData/__Global/Logs"), error))
            text += Testing::ReadWholeFile(entry.path().string());
        return text;
    }

    Testing::TemporaryFolder varOpt, etcOpt, work;
    StagedInstall install;
};

TEST_P(InstalledAgentTest, TheInstalledAgentEntersItsServiceLoopAgainstTheRelay) {
    std::string why;
    if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
    ASSERT_EQ(install.status, 0) << install.output;
    Testing::LoopbackRelay relay;
    fs::create_directories(varOpt.Child("ZELClient"));
    fs::create_directories(etcOpt.Child("ZELClient"));
    std::ofstream(varOpt.Child("ZELClient/zelclient.config"));
    fs::copy_file(relay.MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"));
    const std::string output = work.Child("output.txt");
    const std::vector<std::string> environment = Testing::ServiceEnvironment(GetParam());
    ASSERT_EQ(
        Testing::DescribeWaitStatus(Testing::RunProgram(
            Command({"-setSettings", relay.SettingsPath()}, true), environment, output, 120s)),
        "exit status 0")
        << Testing::ReadWholeFile(output);

    Testing::ChildProcess agent(Command({"-noservice"}, false), environment, output);
    const auto end = std::chrono::steady_clock::now() + 180s;
    while (Log().find("Entering Service Loop.") == std::string::npos &&
           std::chrono::steady_clock::now() < end && !agent.Poll())
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(Log().find("Entering Service Loop."), std::string::npos)
        << Log() << Testing::ReadWholeFile(output);
    // It registered with this relay on its way there.
    bool registered = false;
    for (const Testing::RelayRequest& request : relay.Requests())
        registered = registered || request.path.find("clientregister.exe") != std::string::npos;
    EXPECT_TRUE(registered) << Log();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
        << Testing::ReadWholeFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, InstalledAgentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// systemd accepts the installed unit where /opt is the staging folder's, so that the program the
// unit starts is the installed one.
TEST(InstallTest, SystemdAcceptsTheInstalledUnit) {
    const char* analyze = "/usr/bin/systemd-analyze";
    if (::access(analyze, X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
    std::string why;
    if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
    const StagedInstall install;
    ASSERT_EQ(install.status, 0) << install.output;
    const Testing::OptFoldersRun run =
        RunInstalled(install, analyze, {"verify", install.Path(cUnit)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ((run.out + run.err).find("zelclient.service"), std::string::npos)
        << run.out << run.err;
}

} // namespace
