// The parent end against a real child process (the test co-process program): start-up, requests
// and responses in chunks, idle replacement, failures and their mapping, termination and reaping.
#include "agent/eval/childworker/Manager.h"
#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ChildWorker;

namespace {

// Generous bound on waiting for a child to end; it only limits a failing test.
constexpr auto cPatience = std::chrono::seconds(20);

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
        manager.headerTimeoutMs = 30000;
    }

    // Sends `request` whole and returns the joined response; `fetches` receives the results of
    // fetchResponseData in order.
    std::string Ask(const std::string& request, std::vector<bool>* fetches = nullptr) {
        ForEachRequestChunk(ConstData(request), [&](ConstData chunk, bool last) {
            manager.sendRequestData(chunk.begin(), chunk.Size(), last);
        });
        std::string response;
        for (;;) {
            const bool more = manager.fetchResponseData();
            if (fetches) fetches->push_back(more);
            if (!more) break;
            const auto& data = manager.peekResponseData();
            response.append(data.begin(), data.end());
        }
        return response;
    }

    // True once process `pid` has ended (a zombie counts as ended).
    static bool Ended(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return true;
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
    }
    static void AwaitEnd(int pid) {
        const auto deadline = std::chrono::steady_clock::now() + cPatience;
        while (!Ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(Ended(pid));
    }
    // True when `pid` is no longer our unreaped child.
    static bool Reaped(int pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
    }

    Manager manager;
};

TEST_F(ManagerTest, FirstRequestStartsAndConfiguresTheChild) {
    EXPECT_EQ(manager.childState(), Manager::ChildState::NoChild);
    std::vector<bool> fetches;
    EXPECT_EQ(Ask("echo:hello", &fetches), "hello");
    EXPECT_EQ(fetches, (std::vector<bool>{true, false}));
    EXPECT_EQ(manager.childState(), Manager::ChildState::Running);
    EXPECT_EQ(manager.requestPhase(), Manager::RequestPhase::NoRequest);
    EXPECT_GT(manager.childProcessId(), 0);
    EXPECT_EQ(Ask("wasidle"), "false");
    EXPECT_EQ(Ask("idletimeout"), "60000");
}

TEST_F(ManagerTest, LargePayloadTravelsInChunksBothWays) {
    const std::string body(70000 - 5, 'x');
    std::vector<std::size_t> sizes;
    const std::string request = "echo:" + body;
    ForEachRequestChunk(ConstData(request),
                        [&](ConstData chunk, bool) { sizes.push_back(chunk.Size()); });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{65536, 4464}));
    std::vector<bool> fetches;
    EXPECT_EQ(Ask(request, &fetches), body);
    EXPECT_EQ(fetches, (std::vector<bool>{true, true, false}));
}

TEST_F(ManagerTest, EmptyOnlyChunkEndsTheResponseAtOnce) {
    std::vector<bool> fetches;
    EXPECT_EQ(Ask("echo:", &fetches), "");
    EXPECT_EQ(fetches, (std::vector<bool>{false}));
    EXPECT_EQ(manager.requestPhase(), Manager::RequestPhase::NoRequest);
}

TEST_F(ManagerTest, ChunkTooLongIsRefusedBeforeAnyChildStarts) {
    const std::string big(65537, 'a');
    try {
        manager.sendRequestData(big.data(), big.size(), true);
        FAIL() << "no error";
    } catch (const MsgDataTooLong& e) {
        EXPECT_EQ(e.debugInfo(), "length 65537");
    }
    EXPECT_EQ(manager.childState(), Manager::ChildState::NoChild);
    EXPECT_EQ(manager.childProcessId(), -1);
}

TEST_F(ManagerTest, StartFailuresArriveAsParentProtocolErrors) {
    struct Case {
        std::string program;
        const char* user;
        const char* type;
    };
    for (const Case& c :
         {Case{"/nonexistent/program", "", "execError"},
          Case{Testing::BuildPath(CHILDWORKER_TEST_CHILD), "no-such-user-cw", "userNotFound"}}) {
        Manager failing;
        failing.programPath = c.program;
        failing.runAsUser = c.user;
        try {
            failing.sendRequestData("x", 1, true);
            FAIL() << c.type;
        } catch (const ProtocolError& e) {
            EXPECT_TRUE(e.origin());
            EXPECT_EQ(e.debugInfo().rfind(std::string("(type: ") + c.type + " file: ", 0), 0u)
                << e.debugInfo();
        }
        EXPECT_EQ(failing.childState(), Manager::ChildState::Disconnected);
    }
}

// The source places in the errors are relative to the source root, whatever folder the build
// ran in, so that an error header never grows with the length of that folder.
TEST_F(ManagerTest, ErrorsNameTheirSourceFileRelativeToTheSourceRoot) {
    try {
        Ask("throw:disk full");
        FAIL() << "no error";
    } catch (const RequestHandlerThrew& e) {
        EXPECT_STREQ(e.file(), "agent/eval/childworker/Worker.cpp");
    }
    Manager failing;
    failing.programPath = "/nonexistent/program";
    try {
        failing.sendRequestData("x", 1, true);
        FAIL() << "no error";
    } catch (const ProtocolError& e) {
        EXPECT_NE(e.debugInfo().find(" file: agent/eval/childworker/Manager.cpp line: "),
                  std::string::npos)
            << e.debugInfo();
    }
}

// A child that cannot become the requested user must not go on as the parent's: the start fails
// with an error that names the user, and the request is never answered. The parent here is an
// ordinary user, so that the system refuses the switch.
TEST_F(ManagerTest, AChildThatCannotBecomeTheUserFailsAndNamesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        // An ordinary user: no further groups, the user and group "nobody".
        const gid_t group = 65534;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0) ::_exit(3);
        Manager asNobody;
        asNobody.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
        asNobody.runAsUser = "root";
        asNobody.headerTimeoutMs = 30000;
        std::string outcome;
        try {
            asNobody.sendRequestData("pid", 3, true);
            outcome = "answered";
        } catch (const ProtocolError& e) {
            outcome = e.debugInfo();
        } catch (const ErrorWithDebugInfo& e) {
            outcome = "other error: " + e.toString();
        }
        const bool sent = ::write(report[1], outcome.data(), outcome.size()) ==
                          static_cast<ssize_t>(outcome.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(report[1]);
    std::string outcome;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "could not act as an ordinary user";
    EXPECT_EQ(outcome.rfind("(type: setuidFailed file: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("root"), std::string::npos) << outcome;
}

TEST_F(ManagerTest, AfterAFailedStartTheNextRequestStartsANewChild) {
    manager.programPath = "/nonexistent/program";
    EXPECT_THROW(manager.sendRequestData("x", 1, true), ProtocolError);
    const int failedPid = manager.childProcessId();
    AwaitEnd(failedPid);
    manager.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
    EXPECT_EQ(Ask("echo:again"), "again");
    EXPECT_NE(manager.childProcessId(), failedPid);
    EXPECT_TRUE(Reaped(failedPid));
}

TEST_F(ManagerTest, ANonHeaderFirstMessageFailsTheStart) {
    manager.programArguments = {"--garbage"};
    EXPECT_THROW(manager.sendRequestData("x", 1, true), ProtocolError);
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
}

TEST_F(ManagerTest, ChildThatLeftWhileIdleIsReplacedUnnoticed) {
    manager.setChildIdleTimeout(100);
    EXPECT_EQ(Ask("echo:one"), "one");
    const int first = manager.childProcessId();
    AwaitEnd(first); // it said "<bye/>" after 100 ms of idleness and ended
    EXPECT_EQ(Ask("wasidle"), "true");
    EXPECT_NE(manager.childProcessId(), first);
    EXPECT_EQ(manager.childState(), Manager::ChildState::Running);
    EXPECT_TRUE(Reaped(first));
}

TEST_F(ManagerTest, ChildThatVanishedWithoutFarewellGivesWriteSyscallFailed) {
    manager.setChildIdleTimeout(100);
    EXPECT_EQ(Ask("silentidle"), "ok");
    AwaitEnd(manager.childProcessId());
    try {
        manager.sendRequestData("echo:x", 6, true);
        FAIL() << "no error";
    } catch (const WriteSyscallFailed& e) {
        EXPECT_EQ(e.errorNumber(), EPIPE);
        EXPECT_EQ(e.debugInfo().find("data [requestMsgChunk]") != std::string::npos, true)
            << e.debugInfo();
    }
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
    // The old process has gone: the next request starts a new child.
    EXPECT_EQ(Ask("echo:back"), "back");
}

TEST_F(ManagerTest, ChildThatDiesMidRequestIsUnresponsive) {
    EXPECT_EQ(Ask("echo:a"), "a");
    try {
        Ask("exit");
        FAIL() << "no error";
    } catch (const ChildUnresponsive& e) {
        EXPECT_TRUE(e.origin());
    }
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
    EXPECT_THROW(manager.fetchResponseData(), ChildDisconnected);
}

TEST_F(ManagerTest, HandlerFailuresReachTheCallerWithTheirText) {
    struct Case {
        std::string request;
        std::string debugInfo;
    };
    const std::string quoted = "bad \"value\" > limit";
    const std::string longText(1000, 'w');
    for (const Case& c :
         {Case{"throw:disk full", "disk full"}, Case{"throw:" + quoted, "bad 'value' ) limit"},
          Case{"throwint", "unknown exception"}}) {
        Manager fresh;
        fresh.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
        try {
            fresh.sendRequestData(c.request.data(), c.request.size(), true);
            FAIL() << c.request;
        } catch (const RequestHandlerThrew& e) {
            EXPECT_FALSE(e.origin());
            EXPECT_EQ(e.debugInfo(), c.debugInfo);
            EXPECT_EQ(fresh.childState(), Manager::ChildState::Disconnected);
        }
    }
    Manager fresh;
    fresh.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
    const std::string request = "throw:" + longText;
    try {
        fresh.sendRequestData(request.data(), request.size(), true);
        FAIL() << "no error";
    } catch (const RequestHandlerThrew& e) {
        EXPECT_FALSE(e.debugInfo().empty());
        EXPECT_EQ(longText.rfind(e.debugInfo(), 0), 0u); // a prefix of the text
    }
}

TEST_F(ManagerTest, SlowChildIsUnresponsiveAndNamesTheMessage) {
    manager.headerTimeoutMs = 100;
    try {
        Ask("sleep:3000");
        FAIL() << "no error";
    } catch (const ChildUnresponsive& e) {
        EXPECT_TRUE(e.origin());
    }
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
    // Still alive: another request is refused, not started over.
    EXPECT_THROW(manager.sendRequestData("echo:x", 6, true), ChildDisconnected);
}

TEST_F(ManagerTest, EmptyChunkThatIsNotLastIsAnError) {
    EXPECT_THROW(Ask("badempty"), EmptyNonterminalResponseChunk);
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
}

TEST_F(ManagerTest, CallsInTheWrongPhase) {
    EXPECT_EQ(Ask("echo:x"), "x");
    // Peek before any fetch: Invalid and disconnected.
    EXPECT_THROW(manager.peekResponseData(), Invalid);
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);

    Manager other;
    other.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
    other.sendRequestData("echo:yz", 7, true);
    EXPECT_TRUE(other.fetchResponseData());
    // A new request while a response is held: Invalid, state unchanged.
    EXPECT_THROW(other.sendRequestData("echo:q", 6, true), Invalid);
    EXPECT_EQ(other.childState(), Manager::ChildState::Running);
    EXPECT_THROW(other.setChildIdleTimeout(5), Invalid);
    EXPECT_EQ(other.childIdleTimeout(), 60000u);
}

TEST_F(ManagerTest, IdleTimeoutReachesARunningChild) {
    manager.setChildIdleTimeout(60000); // the current value: nothing
    manager.setChildIdleTimeout(12345); // no child: only stored
    EXPECT_EQ(manager.childState(), Manager::ChildState::NoChild);
    EXPECT_EQ(Ask("idletimeout"), "12345");
    manager.setChildIdleTimeout(54321);
    EXPECT_EQ(Ask("idletimeout"), "54321");
}

TEST_F(ManagerTest, TerminationSaysGoodbyeAndLeavesNoZombie) {
    EXPECT_EQ(Ask("echo:x"), "x");
    const int pid = manager.childProcessId();
    manager.terminateChild();
    EXPECT_EQ(manager.childState(), Manager::ChildState::NoChild);
    EXPECT_TRUE(Reaped(pid));
    manager.terminateChild(); // no child: nothing
}

TEST_F(ManagerTest, TerminatingAnIdleExitedChildOnlyResets) {
    manager.setChildIdleTimeout(100);
    EXPECT_EQ(Ask("echo:x"), "x");
    const int pid = manager.childProcessId();
    AwaitEnd(pid);
    manager.terminateChild();
    EXPECT_EQ(manager.childState(), Manager::ChildState::NoChild);
    EXPECT_TRUE(Reaped(pid));
}

TEST_F(ManagerTest, DestructorNeverThrowsAndEndsTheChild) {
    int pid = -1;
    {
        Manager scoped;
        scoped.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
        scoped.sendRequestData("echo:x", 6, true);
        pid = scoped.childProcessId();
    }
    AwaitEnd(pid);
    {
        Manager slow;
        slow.programPath = Testing::BuildPath(CHILDWORKER_TEST_CHILD);
        slow.headerTimeoutMs = 50;
        EXPECT_THROW(slow.sendRequestData("sleep:500", 9, true), ChildUnresponsive);
    } // disconnected, child still sleeping: the destructor returns quietly
}

TEST_F(ManagerTest, ChildInheritsNoDescriptorButItsPipes) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0); // deliberately without close-on-exec
    ASSERT_EQ(dup2(ends[0], 200), 200);
    EXPECT_EQ(Ask("isopen:200"), "closed");
    EXPECT_EQ(Ask("isopen:1"), "open");
    EXPECT_EQ(Ask("isopen:0"), "open");
    close(200);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(ManagerTest, StopRequestBreaksTheNextWait) {
    EXPECT_EQ(Ask("echo:x"), "x");
    manager.stopNotifier().RequestStop();
    EXPECT_THROW(Ask("echo:y"), SelectSyscallFailed);
    EXPECT_EQ(manager.childState(), Manager::ChildState::Disconnected);
    manager.reset(); // the next child clears the stop
    EXPECT_EQ(Ask("echo:z"), "z");
}

} // namespace
