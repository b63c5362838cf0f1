// The X session search over a fixture process file system with a stand-in user lookup: which
// process each variable comes from, the defaults, descent through other users' processes, the
// wrap to lower process ids, unreadable process files, and a user that cannot be looked up. Run
// under "C" and "C.UTF-8".
#include "agent/settings/xsession/XSessionEnvironment.h"

#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

using proctests::FixtureProcess;
using proctests::ProcFixture;

struct KnownUser {
    const char* name;
    uid_t uid;
    const char* home;
};
const KnownUser cKnownUsers[] = {
    {"alice", 1000, "/home/alice"},
    {"slash", 1001, "/"},
    {"trailing", 1002, "/home/trailing/"},
};

int FakeLookup(const char* name, passwd* record, char* buffer, std::size_t size, passwd** result) {
    *result = nullptr;
    for (const KnownUser& user : cKnownUsers) {
        if (std::strcmp(user.name, name) != 0) continue;
        const std::size_t length = std::strlen(user.home) + 1;
        if (length > size) return ERANGE;
        std::memcpy(buffer, user.home, length);
        *record = passwd{};
        record->pw_uid = user.uid;
        record->pw_dir = buffer;
        *result = record;
        return 0;
    }
    return 0;
}

struct Found {
    std::string xauthority = "unset";
    std::string localHostName = "unset";
    std::string display = "unset";
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.xauthority << ", " << f.localHostName << ", " << f.display << "}";
}

Found Discover(long pid, const char* user) {
    Found found;
    GetXAuthEnvVars(pid, user, found.xauthority, found.localHostName, found.display);
    return found;
}

FixtureProcess Process(const std::string& pid, long ppid, unsigned uid, std::string environ) {
    return FixtureProcess{
        pid, "proc", ppid, uid, uid, std::string("proc\0", 5), std::move(environ)};
}

// Environment file text: each entry followed by its NUL.
std::string Env(std::initializer_list<std::string> entries) {
    std::string text;
    for (const std::string& entry : entries)
        text += entry + '\0';
    return text;
}

class XSessionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        SetXSessionUserLookup(&FakeLookup);
    }
    void TearDown() override { SetXSessionUserLookup(nullptr); }

    Testing::ScopedLocale locale;
    ProcFixture proc;
};

TEST_P(XSessionTest, TakesEachVariableFromTheFirstProcessThatHasIt) {
    proc.Add(Process("100", 1, 1000, Env({"HOME=/home/alice", "DISPLAY=:1"})));
    proc.Add(Process("200", 100, 1000,
                     Env({"DISPLAY=:7", "XAUTHORITY=/tmp/xauth-alice", "XAUTHLOCALHOSTNAME=box"})));
    proc.Add(Process("300", 100, 1000, Env({"XAUTHORITY=/tmp/later"})));
    EXPECT_EQ(Discover(100, "alice"), (Found{"/tmp/xauth-alice", "box", ":1"}));
}

TEST_P(XSessionTest, DefaultsComeFromTheHomeFolder) {
    proc.Add(Process("100", 1, 1000, Env({"PATH=/bin"})));
    proc.Add(Process("101", 1, 1001, Env({"PATH=/bin"})));
    proc.Add(Process("102", 1, 1002, Env({"PATH=/bin"})));
    EXPECT_EQ(Discover(100, "alice"), (Found{"/home/alice/.Xauthority", "localhost", ":0.0"}));
    EXPECT_EQ(Discover(101, "slash"), (Found{"/.Xauthority", "localhost", ":0.0"}));
    EXPECT_EQ(Discover(102, "trailing"),
              (Found{"/home/trailing/.Xauthority", "localhost", ":0.0"}));
    // A process that is not in the table.
    EXPECT_EQ(Discover(999, "alice"), (Found{"/home/alice/.Xauthority", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, DropsTheEqualsSignThatStartsADisplay) {
    proc.Add(Process("100", 1, 1000, Env({"DISPLAY==:2", "XAUTHORITY=/x"})));
    EXPECT_EQ(Discover(100, "alice").display, ":2");
}

TEST_P(XSessionTest, FollowsAnotherUsersProcessForDescentWithoutReadingIt) {
    proc.Add(Process("100", 1, 1000, Env({})));
    proc.Add(Process("200", 100, 0, Env({"XAUTHORITY=/root/.Xauthority", "DISPLAY=:9"})));
    proc.Add(Process("300", 200, 1000, Env({"XAUTHORITY=/home/alice/.Xauth-300"})));
    EXPECT_EQ(Discover(100, "alice"), (Found{"/home/alice/.Xauth-300", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, ASessionProcessOfAnotherUserIsNotRead) {
    proc.Add(Process("100", 1, 0, Env({"XAUTHORITY=/root/.Xauthority"})));
    EXPECT_EQ(Discover(100, "alice").xauthority, "/home/alice/.Xauthority");
}

TEST_P(XSessionTest, TheWalkWrapsToLowerProcessIds) {
    proc.Add(Process("50", 700, 1000, Env({"XAUTHORITY=/tmp/grandchild"})));
    proc.Add(Process("500", 1, 1000, Env({})));
    proc.Add(Process("700", 500, 1000, Env({"DISPLAY=:3"})));
    EXPECT_EQ(Discover(500, "alice"), (Found{"/tmp/grandchild", "localhost", ":3"}));
}

TEST_P(XSessionTest, UnrelatedProcessesAreNotRead) {
    proc.Add(Process("100", 1, 1000, Env({})));
    proc.Add(Process("200", 1, 1000, Env({"XAUTHORITY=/tmp/stranger"})));
    EXPECT_EQ(Discover(100, "alice").xauthority, "/home/alice/.Xauthority");
}

TEST_P(XSessionTest, WithoutAUserNameEveryDescendantIsRead) {
    proc.Add(Process("100", 1, 0, Env({"DISPLAY=:4"})));
    proc.Add(Process("200", 100, 1234, Env({"XAUTHORITY=/tmp/anyone"})));
    EXPECT_EQ(Discover(100, nullptr), (Found{"/tmp/anyone", "localhost", ":4"}));
    EXPECT_EQ(Discover(100, ""), (Found{"/tmp/anyone", "localhost", ":4"}));
    // Nothing found and no home folder.
    EXPECT_EQ(Discover(999, nullptr), (Found{".Xauthority", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, AUserThatCannotBeLookedUpReadsNoEnvironment) {
    proc.Add(Process("100", 1, 0, Env({"DISPLAY=:4", "XAUTHORITY=/root/.Xauthority"})));
    proc.Add(Process("200", 100, 1234, Env({"XAUTHORITY=/tmp/someone-else"})));
    EXPECT_EQ(Discover(100, "nobody-here"), (Found{".Xauthority", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, UnreadableProcessFilesSkipTheProcess) {
    proc.Add(Process("100", 1, 1000, Env({})));
    // Truncated stat, non-numeric parent, status without a user line, a process that has gone.
    proc.Add(Process("200", 100, 1000, Env({"XAUTHORITY=/tmp/200"})));
    proc.Write("200/stat", "200 (proc");
    proc.Add(Process("300", 100, 1000, Env({"XAUTHORITY=/tmp/300"})));
    proc.Write("300/stat", "300 (proc) S x1 1 1 0 -1 4194560\n");
    proc.Add(Process("400", 100, 1000, Env({"XAUTHORITY=/tmp/400"})));
    proc.Write("400/status", "Name:\tproc\nGid:\t0\t0\t0\t0\n");
    proc.AddEmpty("500");
    proc.Add(Process("600", 100, 1000, Env({"DISPLAY=:6"})));
    // An environment file that has gone: the process is still followed for descent.
    std::filesystem::remove(proc.Path() + "/600/environ");
    proc.Add(Process("700", 600, 1000, Env({"XAUTHORITY=/tmp/700"})));
    EXPECT_EQ(Discover(100, "alice"), (Found{"/tmp/700", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, FolderNamesThatAreNotProcessIdsAreIgnored) {
    proc.Add(Process("100", 1, 1000, Env({})));
    proc.Write("self", "");
    proc.Write("12ab", "");
    proc.Write("99999999999999999999999", "");
    proc.AddEmpty("0");
    std::list<long> processes;
    EXPECT_FALSE(BuildSortedProcessList(processes));
    EXPECT_EQ(processes, std::list<long>{100});
}

TEST_P(XSessionTest, AnEmptyOrMissingProcessFolderGivesTheDefaults) {
    std::list<long> processes{5};
    EXPECT_TRUE(BuildSortedProcessList(processes));
    EXPECT_TRUE(processes.empty());
    UnixPlatform::SetProcFileSystemRoot(proc.Path() + "/missing");
    EXPECT_TRUE(BuildSortedProcessList(processes));
    EXPECT_EQ(Discover(100, "alice"), (Found{"/home/alice/.Xauthority", "localhost", ":0.0"}));
}

TEST_P(XSessionTest, ValuesKeepTheirBytes) {
    const std::string latin1 = "/home/al\xe9ne/.Xauthority";
    proc.Add(Process("100", 1, 1000, Env({"XAUTHORITY=" + latin1, "DISPLAY=:\xc3\xa9"})));
    EXPECT_EQ(Discover(100, "alice"), (Found{latin1, "localhost", ":\xc3\xa9"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, XSessionTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
