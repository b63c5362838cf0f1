// The product family's services over a package directory of the test's own and processes that
// the test starts: copies of "sleep" under the services' process names. The process folder that
// the services see holds only those processes, so that programs of other tests running at the
// same time do not count.
#include "foundation/io/system/UnixProcFileSystem.h"
#include "relevance/inspectors/svr4/PackageCache.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ChildProcess.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Testing;
using namespace std::chrono_literals;

class ServiceAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        environment.Set("ZEL_PLATFORM_ROOT", root.Path());
        AddPackage("ZELagent", "PKG=ZELagent\nVERSION=9.5.1\n");
        AddPackage("ZELRelay", "PKG=ZELRelay\nVERSION=9.5.2\n");
        AddPackage("ZELDashwellServer", "PKG=ZELDashwellServer\nVERSION=9.5.3\n");
        AddPackage("ZELRootServer", "PKG=ZELRootServer\nVERSION=9.5.4\n");
        AddPackage("ZELVintrel", "PKG=ZELVintrel\nNAME=no version\n");
        ResetPackageCacheForTesting();
        UnixPlatform::SetProcFileSystemRoot(proc.Path());
    }
    void TearDown() override {
        UnixPlatform::SetProcFileSystemRoot("/proc");
        running.clear();
        ResetPackageCacheForTesting();
    }

    void AddPackage(const std::string& instance, const std::string& pkginfo) {
        std::filesystem::create_directories(root.Path() + "/var/sadm/pkg/" + instance);
        root.WriteFile("var/sadm/pkg/" + instance + "/pkginfo", pkginfo);
    }

    // Starts a copy of "sleep" named `name` and waits until the process runs it.
    void Run(const std::string& name) {
        const std::string program = programs.Child(name);
        std::filesystem::copy_file("/bin/sleep", program,
                                   std::filesystem::copy_options::overwrite_existing);
        running.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{program, "60"},
                                                         std::vector<std::string>{},
                                                         programs.Child(name + ".out")));
        const std::string exe = "/proc/" + std::to_string(running.back()->Pid()) + "/exe";
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink(exe, error) == program) {
                const std::string pid = std::to_string(running.back()->Pid());
                std::filesystem::create_directory_symlink("/proc/" + pid, proc.Child(pid));
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << name << " did not start";
    }

    ScopedLocale locale;
    TemporaryFolder root;
    TemporaryFolder programs;
    TemporaryFolder proc;
    ScopedEnvironment environment;
    std::vector<std::unique_ptr<ChildProcess>> running;
};

TEST_P(ServiceAnswers, InstalledButNotRunning) {
    EXPECT_EQ(RelevanceAnswer("state of relay service"), "Stopped");
    EXPECT_EQ(RelevanceAnswer("running of relay service"), "False");
    EXPECT_EQ(RelevanceAnswer("version of relay service"), "9.5.2");
    EXPECT_EQ(RelevanceAnswer("exists running service \"ZELRelay\""), "False");
    EXPECT_EQ(RelevanceAnswer("relay service as string"), "\"ZELRelay\" \"ZELRelay\" \"Stopped\"");
}

TEST_P(ServiceAnswers, NamesAndRows) {
    // Only the exact service names: not another case, a process name or a package name.
    EXPECT_EQ(RelevanceAnswer("exists service \"ZELRelay\""), "True");
    EXPECT_EQ(RelevanceAnswer("exists service \"zelrelay\""), "False");
    EXPECT_EQ(RelevanceAnswer("exists service \"ZELKeldrun\""), "False");
    EXPECT_EQ(RelevanceAnswer("exists service \"ZELagent\""), "False");
    // Keldrun shares the root server's package and folder but has a process name of its own.
    EXPECT_EQ(RelevanceAnswer("version of service \"Keldrun\""), "9.5.4");
    EXPECT_EQ(RelevanceAnswer("image path of service \"Keldrun\""), "/opt/ZELServer/ZELKeldrun");
    EXPECT_EQ(RelevanceAnswer("main gather service as string"),
              "\"ZELRootServer\" \"ZELRootServer\" \"Stopped\"");
    EXPECT_EQ(RelevanceAnswer("version of service \"ZELClient\""), "9.5.1");
    EXPECT_EQ(RelevanceAnswer("exists proxy agent service"), "False");
    EXPECT_EQ(RelevanceAnswer("number of proxy agent services"), "0");
}

TEST_P(ServiceAnswers, MissingPackagesVersionsAndFiles) {
    // No package: NoSuchObject; a package without a version: no value.
    EXPECT_EQ(RelevanceAnswer("pellmarch service"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("exists pellmarch service"), "False");
    EXPECT_EQ(RelevanceAnswer("vintrel service"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("number of vintrel services"), "0");
    // The image path exists without anything installed; its file and folder do not.
    EXPECT_EQ(RelevanceAnswer("image path of service \"ZELRelay\""), "/opt/ZELRelay/ZELRelay");
    if (!std::filesystem::exists("/opt/ZELRelay")) {
        EXPECT_EQ(RelevanceAnswer("exists file of relay service"), "False");
        EXPECT_EQ(RelevanceAnswer("exists folder of relay service"), "False");
    }
}

TEST_P(ServiceAnswers, RunningProcessOfTheServiceName) {
    Run("ZELRelay");
    EXPECT_EQ(RelevanceAnswer("relay service as string"), "\"ZELRelay\" \"ZELRelay\" \"Running\"");
    EXPECT_EQ(RelevanceAnswer("running of running service \"ZELRelay\""), "True");
}

// The process table keeps 15 bytes of a command name: a longer service name is found by those
// bytes when the executable's file name is the whole name.
TEST_P(ServiceAnswers, LongProcessNamesAreFoundByTheirShortName) {
    EXPECT_EQ(RelevanceAnswer("state of dashwell service"), "Stopped");
    Run("ZELDashwellServerX");
    EXPECT_EQ(RelevanceAnswer("state of dashwell service"), "Stopped");
    Run("ZELDashwellServer");
    EXPECT_EQ(RelevanceAnswer("state of dashwell service"), "Running");
    EXPECT_EQ(RelevanceAnswer("exists running service \"ZELDashwellServer\""), "True");
}

INSTANTIATE_TEST_SUITE_P(Locales, ServiceAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
