// A folder tree deeper than any path may be long, built by the unprivileged user 4242 where the
// running agent's action deletes it: "folder delete" removes all its levels (100,000 in the C
// locale, 5,000 in C.UTF-8), the agent lives on, and it does so within a small bound of
// descriptors (it runs with few allowed) and of resident size. The tree is made from descriptors
// inside the agent's own mount namespace, in a folder bound from inside a memory file system of the
// agent's (a disk's file system takes minutes to remove such a tree): a mount whose root is not its
// file system's root, as a container's volumes are, where going back up a tree through ".." costs a
// walk up to the mount's root at each level.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/JsonText.h"

#include "testing/DeepFolders.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* cPrlimit = "/usr/bin/prlimit";
constexpr uid_t cBuilder = 4242;
// The C locale, in which a service runs, gets the deepest tree; the other a shorter one that is
// still far longer than any path and than the agent has descriptors, at a fraction of the time.
constexpr std::size_t cDepth = 100000;
constexpr std::size_t cShorterDepth = 5000;
constexpr const char* cDisk = "/var/opt/ZELTest/disk";
// A folder of the memory file system, bound at cUsers.
constexpr const char* cBound = "/var/opt/ZELTest/disk/bound";
constexpr const char* cUsers = "/var/opt/ZELTest/disk/u";
constexpr const char* cTree = "/var/opt/ZELTest/disk/u/d";
// Few descriptors for the agent: a walk that holds one per level runs out within a few hundred.
constexpr const char* cDescriptors = "--nofile=256:256";
constexpr int cActionId = 300;

std::string DeleteAction() {
    const std::string script = std::string("folder delete ") + cTree + "\n";
    return R"({"id": )" + std::to_string(cActionId) +
           R"(, "subject": "Deep tree", "relevance": "exists file \"/var/opt/ZELTest/ready\"",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + Testing::JsonEscaped(script) + R"("}})";
}

// Runs `body` in a child that has entered the mount namespace of the process `pid`; true when
// the child answered true.
bool InMountsOf(pid_t pid, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int mounts =
            ::open(("/proc/" + std::to_string(pid) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
        const bool done = mounts != -1 && ::setns(mounts, CLONE_NEWNS) == 0 && body();
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A value of /proc/PID/status in bytes (a "kB" line), 0 when it cannot be read.
std::size_t StatusBytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stoul(line.substr(field.size() + 1)) * 1024;
    return 0;
}

class ZELClientDeepTreeTest : public ZELClientProgramTest {
protected:
    void SetUp() override {
        if (::access(cPrlimit, X_OK) != 0) GTEST_SKIP() << cPrlimit << " is not installed";
        ZELClientProgramTest::SetUp();
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(DeleteAction());
    }
    std::string Test(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
};

TEST_P(ZELClientDeepTreeTest, FolderDeleteRemovesATreeDeeperThanAnyPathInBoundedDescriptors) {
    fs::permissions(varOpt.Path(), fs::perms(0755));
    fs::create_directories(Test("disk"));
    ApplySettings();
    std::vector<std::string> command = {cPrlimit, cDescriptors};
    for (const std::string& part :
         Command({"-noservice"}, false, {"--small-disk", cDisk, "268435456"}))
        command.push_back(part);
    // As a service runs; under the address sanitizer what is freed is handed back at once, so
    // that the resident size follows what is held.
    Testing::ChildProcess agent(command, WithFreedMemoryReturned(Environment()), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    // The user's tree, made from descriptors where the agent sees it.
    const std::size_t depth = std::string(GetParam()) == "C" ? cDepth : cShorterDepth;
    ASSERT_TRUE(InMountsOf(agent.Pid(), [depth] {
        return ::mkdir(cBound, 0755) == 0 && ::mkdir(cUsers, 0755) == 0 &&
               ::mount(cBound, cUsers, nullptr, MS_BIND, nullptr) == 0 &&
               ::chown(cUsers, cBuilder, cBuilder) == 0 &&
               Testing::MakeFolderChain(cUsers, depth, "d", cBuilder);
    }));
    ASSERT_TRUE(
        InMountsOf(agent.Pid(), [depth] { return Testing::FolderChainDepth(cUsers) == depth; }));
    const std::size_t peakBefore = StatusBytes(agent.Pid(), "VmHWM");
    std::ofstream(Test("ready")) << "ready\n";
    // The command's own line, not the action's end, which comes seconds later.
    EXPECT_TRUE(WaitForLog(std::string("Command succeeded folder delete ") + cTree, 180s))
        << LogTail();
    const std::size_t peakAfter = StatusBytes(agent.Pid(), "VmHWM");
    EXPECT_TRUE(InMountsOf(agent.Pid(), [] { return Testing::FolderChainDepth(cUsers) == 0; }));
    // The walk's own state for 100,000 levels is a few megabytes; a walk that holds a frame, a
    // descriptor and a whole path per level grows by hundreds.
    EXPECT_LT(peakAfter - peakBefore, std::size_t{64} << 20)
        << "before " << peakBefore << ", after " << peakAfter;
    // The agent lives on, and stops when asked.
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientDeepTreeTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
