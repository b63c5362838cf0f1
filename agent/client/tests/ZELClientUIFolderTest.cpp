// The user interfaces' folder in the shared temporary folder, taken first by a local user: uid
// 4242 makes /var/tmp/ZEL before the agent starts, keeps files and a folder of files in it and
// goes on adding files from inside it. The agent sets the folder aside, makes its own and starts
// the console session's user interface, at every start, and nothing piles up beside the folder.
// Where even that cannot be done (the folder is a mount point), the agent runs on without user
// interfaces and says so. The test's /var/tmp is a folder of its own, seen by the agent alone.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

constexpr const char* cSetpriv = "/usr/bin/setpriv";

// hold.sh FOLDER MARKER: uid 4242 makes ZEL in FOLDER, writes MARKER and a folder of files into
// it, says "ready" and keeps adding files to both from inside ZEL until it is stopped. The user
// works from inside FOLDER, as it may not pass the test's own folders on the way there.
constexpr const char* cHoldScript =
    "cd \"$1\" || exit 1\n"
    "/usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  mkdir ZEL && echo held > \"ZEL/$1\" && mkdir ZEL/sub && : > ZEL/sub/Content1.txt\n"
    "' hold \"$2\" || exit 1\n"
    "cd ZEL || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  : > ready\n"
    "  while :; do for i in 0 1 2 3 4 5 6 7 8 9; do : > f$i; : > sub/f$i; done; done 2>/dev/null\n"
    "'\n";

class ZELClientUIFolderTest : public ZELClientUITest {
protected:
    void SetUp() override {
        if (::access(cSetpriv, X_OK) != 0) GTEST_SKIP() << cSetpriv << " is not installed";
        ZELClientUITest::SetUp();
        if (IsSkipped()) return;
        fs::create_directory(varTmp);
        fs::permissions(varTmp, fs::perms(01777));
        ApplySettings({{"_ZELClient_ActionManager_UIArg", "writeto:/var/opt/ZELClient/ui.txt"}});
    }
    void TearDown() override {
        holder.reset();
        ZELClientUITest::TearDown();
    }

    // uid 4242 takes /var/tmp/ZEL as the agent sees it, leaving `marker` in it, and keeps adding
    // files to it.
    void HoldTheFolder(const std::string& marker) {
        holder = std::make_unique<Testing::ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", cHoldScript, "hold", varTmp, marker},
            Environment(), work.Child("holder.txt"));
        ASSERT_TRUE(WaitAfterStop([&] { return fs::exists(varTmp + "/ZEL/ready"); }, 30s))
            << ReadFile(work.Child("holder.txt"));
        struct stat info {};
        ASSERT_EQ(::lstat((varTmp + "/ZEL").c_str(), &info), 0);
        ASSERT_EQ(info.st_uid, 4242u);
    }

    // The agent in its private folders with the test's /var/tmp and more launcher options.
    std::unique_ptr<Testing::ChildProcess> StartAgent(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--var-tmp", varTmp});
        runStart = Log().size();
        return std::make_unique<Testing::ChildProcess>(Command({"-noservice"}, false, options),
                                                       AgentEnvironment(), output);
    }

    std::set<std::string> VarTmpEntries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(varTmp))
            names.insert(entry.path().filename().string());
        return names;
    }

    const std::string varTmp = work.Child("vartmp");
    const fs::path record = varOpt.Child("ZELClient/ui.txt");
    std::unique_ptr<Testing::ChildProcess> holder;
};

TEST_P(ZELClientUIFolderTest, AFolderAnotherUserHoldsIsSetAsideAtEveryStart) {
    // The second start follows a cleaner that removed the agent's folder, after which the user
    // took the name again.
    for (const char* marker : {"first.txt", "second.txt"}) {
        SCOPED_TRACE(marker);
        HoldTheFolder(marker);
        if (HasFatalFailure()) return;
        fs::remove(record);
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
        ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }, 120s)) << LogTail();

        // The folder is the agent's now, and the session's folder lies in it.
        struct stat info {};
        ASSERT_EQ(::lstat((varTmp + "/ZEL").c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        EXPECT_FALSE(fs::exists(varTmp + "/ZEL/" + marker));
        const std::string working =
            varTmp + "/ZEL/ClientUI/." + std::to_string(session->Pid()) + "_" + CurrentUser();
        EXPECT_TRUE(fs::is_directory(working)) << working;
        // What the user held went with nothing left beside the agent's folder.
        EXPECT_EQ(VarTmpEntries(), std::set<std::string>{"ZEL"});

        EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0")
            << ReadFile(output);
        holder.reset();
        fs::remove_all(varTmp + "/ZEL");
    }
    EXPECT_EQ(LogCount("Unhandled error"), 0u) << LogTail();
}

TEST_P(ZELClientUIFolderTest, AFolderThatCannotBeSetAsideLeavesTheAgentRunningWithoutIt) {
    HoldTheFolder("held.txt");
    if (HasFatalFailure()) return;
    // A mount point can be neither removed nor renamed.
    const std::unique_ptr<Testing::ChildProcess> agent =
        StartAgent({"--mount-point", "/var/tmp/ZEL"});
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    EXPECT_TRUE(WaitForLog("User interfaces do not start: their folder could not be made", 120s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("User interface process unable to launch (17.0) for user '" +
                               CurrentUser() + "'.  Retrying every 30 seconds.",
                           120s))
        << LogTail();
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
    EXPECT_FALSE(fs::exists(record));
    // The user's folder is left as it was.
    EXPECT_TRUE(fs::exists(varTmp + "/ZEL/held.txt"));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIFolderTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
