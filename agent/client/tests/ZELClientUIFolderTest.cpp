// The user interfaces' folder in the shared temporary folder, taken first by a local user: uid
// 4242 makes /var/tmp/ZEL before the agent starts, keeps files and a folder of files in it and
// goes on adding files from inside it. The agent sets the folder aside, makes its own and starts
// the console session's user interface, at every start, and nothing piles up beside the folder.
// Where even that cannot be done (the folder is a mount point), the agent runs on without user
// interfaces and says so. The test's /var/tmp is a folder of its own, seen by the agent alone.
//
// The folder the sessions' folders are made in is held from the start: uid 4242, who owns the
// folder an administrator named for them, swaps the agent's folder for a link to a folder of
// root's, and the next session's folder is made where the agent made its folder, not through the
// link. A tree 100,000 levels deep that uid 4242 left where the agent sets its folders aside
// neither keeps the user interface off nor grows the agent, which runs with 1,024 descriptors, on
// a /var/tmp bound from inside a memory file system.
#include "agent/client/tests/ZELClientUIFixture.h"

#include "testing/DeepFolders.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace UIFolderTesting {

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

    // The shared temporary folder's entries, less the agent's own temporary files ("tarnel" and
    // six characters), which it makes there and removes as it goes.
    std::set<std::string> VarTmpEntries() const {
        std::set<std::string> names = Entries(varTmp);
        std::erase_if(names, [](const std::string& name) {
            return name.size() == 12 && name.rfind("tarnel", 0) == 0;
        });
        return names;
    }
    static std::set<std::string> Entries(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Runs `script` as uid 4242 from inside `folder` (the user may not pass the test's own
    // folders on the way there); its exit status.
    int RunAsTheUser(const std::string& folder, const std::string& script) {
        return Testing::RunProgram(
            {"/bin/sh", "-c",
             "cd \"$1\" || exit 1\nexec /usr/bin/setpriv --reuid 4242 --regid 4242 "
             "--clear-groups /bin/sh -c \"$2\"",
             "user", folder, script},
            Environment(), work.Child("user.txt"), 60s);
    }

    // Waits (at most `timeout`) until the log of the run StartAgent began holds `text`.
    bool WaitForLogOfThisRun(const std::string& text, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return Log().find(text, runStart) != std::string::npos; }, timeout);
    }

    // The process ID the stand-in program wrote down, once it has.
    pid_t RecordedProgram() {
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(record); }, 120s)) << LogTail();
        const std::vector<std::string> pids = Lines(ReadFile(record), "pid");
        return pids.size() == 1 ? static_cast<pid_t>(std::stol(pids[0])) : -1;
    }

    const std::string varTmp = work.Child("vartmp");
    const fs::path record = varOpt.Child("ZELClient/ui.txt");
    std::unique_ptr<Testing::ChildProcess> holder;
};

TEST_P(ZELClientUIFolderTest, AFolderAnotherUserHoldsIsSetAsideAtEveryStart) {
    // The second start follows a cleaner that removed the agent's folder, after which the user
    // took the name again. What a start does to the folder is done before the service loop is
    // entered; the session's user interface comes only at the manager's next look at the
    // sessions, half a minute on, so each locale awaits it at one of the starts: C.UTF-8 at the
    // first, C at the second.
    const std::string awaited = std::string(GetParam()) == "C.UTF-8" ? "first.txt" : "second.txt";
    for (const std::string marker : {"first.txt", "second.txt"}) {
        SCOPED_TRACE(marker);
        HoldTheFolder(marker);
        if (HasFatalFailure()) return;
        fs::remove(record);
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
        ASSERT_TRUE(WaitForLogOfThisRun("Entering Service Loop.", 120s))
            << LogTail() << ReadFile(output);
        const std::string working =
            varTmp + "/ZEL/ClientUI/." + std::to_string(session->Pid()) + "_" + CurrentUser();
        if (marker == awaited) {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }, 120s)) << LogTail();
            // The session's folder lies in the agent's folder.
            EXPECT_TRUE(fs::is_directory(working)) << working;
        }

        // The folder is the agent's now.
        struct stat info {};
        ASSERT_EQ(::lstat((varTmp + "/ZEL").c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        EXPECT_FALSE(fs::exists(varTmp + "/ZEL/" + marker));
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
    ApplySettings(
        {{"_ZELClient_ActionManager_UIArg", "writeto:/var/opt/ZELClient/ui.txt"}, PromptUILines()});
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

// uid 4242 renames the agent's folder of the sessions' folders aside and puts a link to a folder
// of root's in its place, one that holds a file named as the session's folder will be, before
// the console session's user interface first starts; it starts with its folder made where the
// agent made its folder, and root's file is untouched, nothing made beside it. In the
// C.UTF-8 locale with the folder an administrator named (uid 4242's, others may not write it);
// in the C locale with the default one in the shared temporary folder, which uid 4242 took first
// with such a link in it, and where the swap itself then fails.
TEST_P(ZELClientUIFolderTest, ASwapOfTheFolderForALinkLeadsNothingWhereTheLinkPoints) {
    const bool named = std::string(GetParam()) == "C.UTF-8";
    const std::string secret = varOpt.Child("ZELT/secret");
    fs::create_directories(secret);
    fs::permissions(secret, fs::perms(0700));
    const std::string name = "." + std::to_string(session->Pid()) + "_" + CurrentUser();
    std::ofstream(secret + "/" + name) << "root's";
    const std::string pub = varOpt.Child("ZELT/pub");
    fs::create_directories(pub);
    ASSERT_EQ(::chown(pub.c_str(), 4242, 4242), 0);
    // Where the agent makes its folder, as the test sees it.
    const std::string parent = named ? pub : varTmp + "/ZEL";
    if (named) {
        ApplySettings({{"_ZELClient_ActionManager_UIArg", "writeto:/var/opt/ZELClient/ui.txt"},
                       {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELT/pub"}});
    } else {
        ASSERT_EQ(
            RunAsTheUser(varTmp, "mkdir -m 0777 ZEL && ln -s /var/opt/ZELT/secret ZEL/ClientUI"), 0)
            << ReadFile(work.Child("user.txt"));
    }
    // Nobody is logged in until the swap is done, so that the session's folder is made after it
    // whatever the order of the agent's steps.
    std::ofstream(platform + _PATH_UTMPX, std::ios::trunc);
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitUntil(
        [&] {
            struct stat info {};
            return ::lstat((parent + "/ClientUI").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        },
        120s))
        << LogTail() << ReadFile(output);
    const int swapped =
        RunAsTheUser(parent, "mv ClientUI old 2>/dev/null && ln -s /var/opt/ZELT/secret ClientUI");
    EXPECT_EQ(swapped == 0, named) << ReadFile(work.Child("user.txt"));
    // Where the agent's folder went, nothing is made yet: what the run shows is made after the
    // swap.
    const std::string held = parent + (named ? "/old" : "/ClientUI");
    ASSERT_FALSE(fs::exists(record)) << "the user interface started before the swap";
    ASSERT_EQ(Entries(held), std::set<std::string>{}) << "made before the swap";
    WriteLoginRecord(session->Pid());
    const pid_t program = RecordedProgram();
    ASSERT_GT(program, 0) << LogTail();

    // Root's folder is as it was.
    EXPECT_EQ(Entries(secret), std::set<std::string>{name});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(secret + "/" + name)));
    EXPECT_EQ(ReadFile(secret + "/" + name), "root's");
    // The session's folder lies in the agent's folder, wherever that went.
    const std::string made = held + "/" + name;
    struct stat info {};
    ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(WaitAfterStop([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
    EXPECT_EQ(LogCount("Unhandled error"), 0u) << LogTail();
}

// The value in kB of the line `name` of the agent's /proc status.
long StatusKilobytes(pid_t pid, const std::string& name) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

constexpr int cDepth = 100000;
constexpr int cShallowDepth = 2000;
// The agent's peak resident size must stay below this many kB: about twice what the agent of
// the debug build (with its sanitizers) takes without any tree, far below what a walk that kept
// a whole path for each level would take.
constexpr long cPeakKilobytes = 400L * 1024;

// uid 4242 leaves a tree of 100,000 levels (far longer than any path) in an aside that an earlier
// start could not remove, one of 2,000 in the folder the agent sets aside at this start, and
// makes one of 2,000 of its own under the name an aside once had ("ZEL.aside"). The agent, with
// 1,024 descriptors, removes its two asides, leaves the user's own folder alone, starts the user
// interface, and its peak resident size stays low. The test's /var/tmp lies in a memory file
// system (a disk's takes a minute to remove such a tree) and is bound over the agent's, so that
// the agent's /var/tmp is a mount whose root is not its file system's root, as in a container,
// where going back up a tree through ".." costs a walk up to the mount's root at each level.
TEST_P(ZELClientUIFolderTest, ADeepTreeInAnAsideNeitherKeepsTheUserInterfaceOffNorGrowsTheAgent) {
    // The trees' names are ASCII and the agent removes them through descriptors, never turning a
    // name into text: the locale changes nothing here, so the test runs once (40 seconds), in the
    // C locale a service runs in.
    if (std::string(GetParam()) != "C")
        GTEST_SKIP() << "the asides' ASCII names are removed through descriptors, never read as "
                        "text: the locale changes nothing, and the C locale run covers it";
    const Testing::DeepTreeFolder memory;
    ASSERT_FALSE(memory.Path().empty());
    const std::string deepVarTmp = memory.Child("vartmp");
    fs::create_directory(deepVarTmp);
    fs::permissions(deepVarTmp, fs::perms(01777));
    const std::string earlier = deepVarTmp + "/ZEL.aside.0011223344556677";
    // Whatever trees are left, for the temporary folder's removal, which walks by path.
    struct Cleanup {
        std::string varTmp;
        ~Cleanup() {
            Testing::RemoveFolderChain(varTmp + "/ZEL.aside");
            for (const std::string& name : Entries(varTmp))
                if (name.rfind("ZEL.aside.", 0) == 0)
                    Testing::RemoveFolderChain(varTmp + "/" + name + "/ZEL");
        }
    } cleanup{deepVarTmp};
    // uid 4242 makes the trees from inside the test's /var/tmp.
    const pid_t maker = ::fork();
    if (maker == 0) {
        if (::chdir(deepVarTmp.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0)
            ::_exit(1);
        // The earlier aside's tree is the deep one; the others need only be deeper than the
        // agent has descriptors (each level of a tree costs the file system as much to remove).
        for (const auto& [top, depth] :
             {std::pair{"ZEL", cDepth}, std::pair{"ZEL.later", cShallowDepth},
              std::pair{"ZEL.aside", cShallowDepth}}) {
            if (::mkdir(top, 0755) != 0) ::_exit(2);
            if (!Testing::MakeFolderChain(top, depth)) ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(maker, &status, 0), maker);
    ASSERT_EQ(Testing::DescribeWaitStatus(status), "exit status 0");
    // The first as an earlier start left it: set aside, not yet removed.
    ASSERT_EQ(::mkdir(earlier.c_str(), 0700), 0);
    ASSERT_EQ(::rename((deepVarTmp + "/ZEL").c_str(), (earlier + "/ZEL").c_str()), 0);
    ASSERT_EQ(::rename((deepVarTmp + "/ZEL.later").c_str(), (deepVarTmp + "/ZEL").c_str()), 0);

    fs::remove(record);
    runStart = Log().size();
    std::vector<std::string> command = Command({"-noservice"}, false, {"--var-tmp", deepVarTmp});
    command.insert(command.begin(), {"/usr/bin/prlimit", "--nofile=1024:1024", "--"});
    Testing::ChildProcess agent(command, AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    EXPECT_GT(RecordedProgram(), 0) << LogTail();
    EXPECT_EQ(Entries(deepVarTmp), (std::set<std::string>{"ZEL", "ZEL.aside"}));
    const long peak = StatusKilobytes(agent.Pid(), "VmHWM");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, cPeakKilobytes) << "peak resident size in kB";
    EXPECT_EQ(LogCount("User interfaces do not start"), 0u) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIFolderTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UIFolderTesting
