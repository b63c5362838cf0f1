// The console user, the session list and the logged-on users over fixture login records: which
// record owns the console, the cached console user, the order of "logged on users", and the run
// level, end to end as relevance answers. Answers are checked under "C" and "C.UTF-8".
#include "relevance/inspectors/sessions/LoggedOnUsers.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using logintests::DeadPid;
using logintests::Entry;
using logintests::LivePid;

struct Console {
    bool found = false;
    std::string user;
    std::string line;
    long pid = 0;
};

Console ConsoleUser(const char* match = nullptr) {
    Console console;
    char user[33] = {};
    char line[33] = {};
    console.found = GetLocalUserOnConsole(user, sizeof user, line, sizeof line, console.pid, match);
    console.user = user;
    console.line = line;
    return console;
}

// Each test starts and ends with no cached console user and an empty session list.
class Sessions : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        logintests::FixtureMachine empty;
        UpdateLocalUserOnConsoleFromMainThread();
        SessionInfo::RefreshList();
    }

    logintests::FixtureMachine machine;
};

TEST_F(Sessions, ConsoleLoginNeedsAnXServerWithoutMatch) {
    machine.WriteRecords({{7, "root", "console", "", LivePid(), "co"}});
    EXPECT_FALSE(ConsoleUser().found);
    machine.StartXServer();
    const Console console = ConsoleUser();
    EXPECT_TRUE(console.found);
    EXPECT_EQ(console.user, "root");
    EXPECT_EQ(console.line, "console");
    EXPECT_EQ(console.pid, LivePid());
}

TEST_F(Sessions, WhichRecordOwnsTheConsole) {
    machine.StartXServer();
    struct Case {
        Entry entry;
        bool console;
    };
    const Case cases[] = {
        {{7, "root", "console", "", LivePid(), ""}, true},
        {{7, "root", "vt/7", "", LivePid(), ":0"}, true},
        {{7, "root", "vt/7", "", LivePid(), "x"}, false},
        {{7, "root", ":0", ":0", LivePid(), ""}, true},
        {{7, "root", "tty7", ":0", LivePid(), ""}, true},
        {{7, "root", "tty1", "", LivePid(), ""}, false},
        {{7, "root", "pts/0", "far", LivePid(), ""}, false},
        {{8, "root", "console", "", LivePid(), ""}, false},
    };
    for (const Case& c : cases) {
        machine.WriteRecords({c.entry});
        EXPECT_EQ(ConsoleUser().found, c.console) << c.entry.line << " " << c.entry.id;
    }
}

TEST_F(Sessions, DeadLoginYieldsToTheNextAndMatchPicksByHost) {
    machine.StartXServer();
    const std::string name32(32, 'n');
    machine.WriteRecords({{7, "gone", "console", "", DeadPid(), ""},
                          {7, name32, "console", "", LivePid(), ""},
                          {7, "far", "pts/1", "host0", LivePid(), ""},
                          {7, "dead", "pts/2", "host1.a", DeadPid(), ""},
                          {7, "daemon", "pts/3", "host1.b", LivePid(), ""}});
    EXPECT_EQ(ConsoleUser().user, name32);
    const Console matched = ConsoleUser("host1;;");
    EXPECT_EQ(matched.user, "daemon");
    EXPECT_EQ(matched.line, "pts/3");
    EXPECT_EQ(ConsoleUser("host1;dae;pts/3").user, "daemon");
    EXPECT_FALSE(ConsoleUser("host1;x;").found);
    // A match without ";" is no match: the console rule applies, without the X-server test.
    EXPECT_EQ(ConsoleUser("host1").user, name32);
    // Buffers must hold 33 bytes.
    char small[32];
    long pid = 0;
    EXPECT_FALSE(GetLocalUserOnConsole(small, sizeof small, nullptr, 0, pid));
}

TEST_F(Sessions, CachedConsoleUserAndTheSessionList) {
    const std::string name32(32, 'n');
    machine.WriteRecords({{7, name32, "pts/4", "host1", LivePid(), ""}});
    UpdateLocalUserOnConsoleFromMainThread("host1;;");
    char user[64];
    long pid = 0;
    ASSERT_TRUE(GetLocalUserOnConsoleFromMainThread(user, sizeof user, pid));
    EXPECT_EQ(std::string(user), name32);
    EXPECT_EQ(pid, LivePid());
    EXPECT_FALSE(GetLocalUserOnConsoleFromMainThread(user, 32, pid));
    EXPECT_FALSE(GetLocalUserOnConsoleFromMainThread(nullptr, 64, pid));

    EXPECT_TRUE(SessionInfo::RefreshList());
    EXPECT_FALSE(SessionInfo::RefreshList());
    unsigned local = 9;
    unsigned remote = 9;
    SessionInfo::GetLoginCounts(local, remote);
    EXPECT_EQ(local, 1u);
    EXPECT_EQ(remote, 0u);

    // Only the name changed: the list is not replaced.
    machine.WriteRecords({{7, "other", "pts/4", "host1", LivePid(), ""}});
    UpdateLocalUserOnConsoleFromMainThread("host1;;");
    EXPECT_FALSE(SessionInfo::RefreshList());
    EXPECT_EQ(SessionInfo::GetList().front().GetUIUserName(), name32);
}

TEST(UserIdToName, KnownAndUnknownIds) {
    EXPECT_EQ(UserIdToName(0), "root");
    EXPECT_THROW(UserIdToName(-1), NoSuchObject);
    EXPECT_THROW(UserIdToName(0x7ffffff0), NoSuchObject);
}

class SessionAnswers : public Sessions, public testing::WithParamInterface<const char*> {
protected:
    std::string Answer(const std::string& text) {
        Testing::ScopedLocale locale(GetParam());
        EXPECT_TRUE(locale.Active());
        return RelevanceAnswer(text);
    }
};

TEST_P(SessionAnswers, LoggedOnUsersInTheQueryTool) {
    machine.StartXServer();
    machine.WriteRecords({{7, "root", "console", ":0", LivePid(), ""},
                          {7, "daemon", "pts/1", "", 4242, ""},
                          {8, "bin", "pts/2", "", LivePid(), ""},
                          {7, "nobody", "pts/3", ":0.0", 4343, ""}});
    EXPECT_EQ(Answer("names of logged on users"), "root; daemon; nobody");
    EXPECT_EQ(Answer("remotes of logged on users"), "False; True; False");
    EXPECT_EQ(Answer("ttys of logged on users"), "console; pts/1; pts/3");
    EXPECT_EQ(Answer("process ids of logged on users"), std::to_string(LivePid()) + "; 4242; 4343");
    EXPECT_EQ(Answer("actives of logged on users"), "True; True; True");
    EXPECT_EQ(Answer("ids of users of logged on users"), "0; 1; 65534");
    // The query tool never caches the console user: no session, no current user.
    EXPECT_EQ(Answer("name of current user"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("exists current user"), "False");
}

TEST_P(SessionAnswers, ConsoleSessionComesFirstAndOnce) {
    machine.StartXServer();
    machine.WriteRecords(
        {{7, "daemon", "pts/1", "far", 4242, ""}, {7, "root", "console", "", LivePid(), ""}});
    UpdateLocalUserOnConsoleFromMainThread();
    EXPECT_EQ(Answer("names of logged on users"), "root; daemon");
    EXPECT_EQ(Answer("remotes of logged on users"), "False; True");
    EXPECT_EQ(Answer("name of current user"), "root");
    EXPECT_EQ(Answer("tty of current user"), "console");
}

TEST_P(SessionAnswers, NothingLoggedOn) {
    EXPECT_EQ(Answer("number of logged on users"), "0");
    EXPECT_EQ(Answer("exists current user"), "False");
}

TEST_P(SessionAnswers, Runlevel) {
    EXPECT_EQ(Answer("exists runlevel"), "False");
    machine.WriteRecords(
        {{7, "root", "pts/1", "", 1, "", 0}, {1, "", "run-level 3", "", 0, "", 86400}});
    EXPECT_EQ(Answer("value of runlevel"), "3");
    EXPECT_EQ(Answer("runlevel as string"), "3");
    EXPECT_EQ(Answer("effective time of runlevel"), "Fri, 02 Jan 1970 00:00:00 +0000");
    machine.WriteRecords({{1, "runlevel", "~", "", '5' + 256 * 'N', "~~", 0}});
    EXPECT_EQ(Answer("value of runlevel"), "5");
    machine.WriteRecords({{1, "", "", "", 0, "", 0}}, std::string("run-level \0", 11));
    EXPECT_EQ(Answer("length of value of runlevel"), "0");
}

INSTANTIATE_TEST_SUITE_P(Locales, SessionAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
