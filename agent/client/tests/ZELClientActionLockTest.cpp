// The action lock of a running agent: a lock dated at the first instant of 1970 has ended long
// ago and holds no action back, while a lock dated in the future holds back the actions that the
// lock concerns ("locking-exempt: 0"); both an action of the older kind, whose lock the action
// manager tests itself, and one that names a minimum agent version, whose lock is tested through
// the relevance of the lock state.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <filesystem>
#include <string>

namespace {

using namespace ProgramTesting;
namespace fs = std::filesystem;

class ZELClientActionLockTest : public ZELClientProgramTest {
protected:
    // Action 400 is of the older kind, whose lock the action manager tests itself; action 401
    // names a minimum agent version of 9.0.0.0 and is tested through the relevance of the lock
    // state. The global action lock concerns both ("locking-exempt: 0"); each leaves a file.
    static std::string Action(int id, const std::string& headers, const std::string& partHeaders) {
        const std::string file = "/var/opt/ZELTest/ran" + std::to_string(id);
        const std::string script = "folder create /var/opt/ZELTest\nappendfile ran\nmove "
                                   "__appendfile " +
                                   file + "\n";
        return R"({"id": )" + std::to_string(id) + R"(, "subject": "Locked )" + std::to_string(id) +
               R"(", "relevance": ")" + Testing::JsonEscaped("not exists file \"" + file + "\"") +
               R"(", "headers": [)" + headers + R"(], "action": {"script": ")" +
               Testing::JsonEscaped(script) + R"(", "headers": [)" + partHeaders + "]}}";
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string exempt = R"(["locking-exempt", "0"])";
        const std::string messages =
            Action(400, "", exempt) + ", " +
            Action(401, R"(["x-tarnel-minimum-required-client-version", "9.0.0.0"], )" + exempt,
                   "");
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Lock.zqv", )"
            R"("messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }
    std::string Ran(int id) const { return varOpt.Child("ZELTest/ran" + std::to_string(id)); }
    // Whether the relay's reports hold a result line of action `id` with `text` (the line or the
    // last one reported in `line`).
    bool Reported(int id, const std::string& text, std::string& line) const {
        bool found = false;
        line = Testing::ReportedActionResult(relay->Reports(), id, text, found);
        return found;
    }
};

TEST_P(ZELClientActionLockTest, ALockDatedAtTheStartOf1970HasEnded) {
    ApplySettings({{"__LockState", "Thu, 01 Jan 1970 00:00:00 +0000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    for (const int id : {400, 401}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(Ran(id)); }, 240s)) << LogTail();
        EXPECT_TRUE(
            WaitForLog("ActionLogMessage: (action:" + std::to_string(id) + ") ending action", 60s))
            << LogTail();
    }
    // The action results report the one that names a minimum agent version.
    std::string line;
    EXPECT_TRUE(WaitUntil([&] { return Reported(401, ":s=Executed", line); }, 180s))
        << line << Testing::ReportedSectionsText(relay->Reports());
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

TEST_P(ZELClientActionLockTest, ALockDatedInTheFutureHoldsTheActionsBack) {
    ApplySettings({{"__LockState", "Fri, 01 Jan 2100 00:00:00 +0000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    // Reported waiting for the lock (the code of its constraint test of the lock state)...
    std::string line;
    EXPECT_TRUE(WaitUntil([&] { return Reported(401, ":constraint=9:", line); }, 240s))
        << line << Testing::ReportedSectionsText(relay->Reports()) << LogTail();
    // ...and neither action has started by then.
    for (const int id : {400, 401}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(fs::exists(Ran(id)));
        EXPECT_EQ(Log().find("(action:" + std::to_string(id) + ") starting action"),
                  std::string::npos)
            << LogTail();
    }
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionLockTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
