// "restart" and "shutdown" with and without a delay, a bad delay and a delay taken from the
// stored action already; "action requires restart", "action may require restart" with and
// without a restart pending, and "action requires login". Under C.UTF-8 and LC_ALL=C.
#include "agent/actions/restarts/tests/PendingRestartStorage.h"
#include "agent/actions/script/tests/CommandFixture.h"
#include "testing/ScopedLocale.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

class RestartCommandsTest : public Testing::CommandFixture,
                            public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        Testing::PendingRestartStorage::Reset();
    }
    void TearDown() override { Testing::PendingRestartStorage::Release(); }

    // Executes `line` as the running action does, with its restart fields.
    bool RunRestart(const std::string& line, bool skipRestart = false) {
        remaining = line;
        if (!command.GetCommand(remaining)) {
            ADD_FAILURE() << "no command in " << line;
            return false;
        }
        PortableThread* thread = nullptr;
        unsigned short extra = 0;
        return command.Execute(thread, reexecute, delay, hasDelay, skipRestart, remaining, extra);
    }
    bool Called(const std::string& prefix) const {
        return std::any_of(context.calls.begin(), context.calls.end(),
                           [&](const std::string& call) { return call.starts_with(prefix); });
    }

    Testing::ScopedLocale locale;
    unsigned long delay = 7;
    bool hasDelay = true;
};

TEST_P(RestartCommandsTest, RestartAndShutdownRecordTheirDelay) {
    struct Case {
        const char* line;
        bool succeeds, hasDelay;
        unsigned long delay;
        V lines;
    };
    const std::vector<Case> cases = {
        {"restart", true, false, 7, {}},
        {"restart 60", true, true, 60, {}},
        {"shutdown 45", true, true, 45, {}},
        {"shutdown", true, false, 7, {}},
        {"restart \"120\"", true, true, 120, {}},
        {"restart {30 + 30}", true, true, 60, {}},
        {"restart 0", true, true, 0, {}},
        {"restart 4294967295", true, true, 4294967295ul, {}},
        {"restart 1m", false, false, 7, {"Command failed (Invalid Delay)|1m|5|28|0"}},
        {"shutdown -5", false, false, 7, {"Command failed (Invalid Delay)|-5|5|29|0"}},
        {"restart 4294967296",
         false,
         false,
         7,
         {"Command failed (Invalid Delay)|4294967296|5|28|0"}},
        {"restart {\"1\" & \"h\"}", false, false, 7, {"Command failed (Invalid Delay)|1h|5|28|0"}},
        {"restart {nonexistent widget}",
         false,
         true,
         7,
         {"Relevance substitution failed|{nonexistent widget}|5|28|0"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.line);
        delay = 7;
        hasDelay = true;
        log.lines.clear();
        context.calls.clear();
        EXPECT_EQ(RunRestart(item.line), item.succeeds);
        EXPECT_EQ(hasDelay, item.hasDelay);
        EXPECT_EQ(delay, item.delay);
        EXPECT_EQ(log.lines, item.lines);
        ASSERT_FALSE(context.calls.empty());
        EXPECT_EQ(context.calls.front(), "SaveChangedSites") << "saved before anything else";
    }
}

TEST_P(RestartCommandsTest, ADelayTakenFromTheStoredActionIsNotReadAgain) {
    context.calls.clear();
    EXPECT_TRUE(RunRestart("restart 1m", true));
    EXPECT_TRUE(hasDelay);
    EXPECT_EQ(delay, 7u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(context.calls, V{"SaveChangedSites"});
}

TEST_P(RestartCommandsTest, MayRequireRestartWaitsForAPendingRestart) {
    EXPECT_TRUE(RunRestart("action may require restart {\"patch\"}"));
    EXPECT_EQ(log.lines, V{"Command succeeded (No pending restart)|{\"patch\"}|5|34|0"});
    EXPECT_FALSE(Called("ActionRequiresRestartCommand")) << "the notation is left alone";

    SetGlobalRestartPending();
    log.lines.clear();
    EXPECT_TRUE(RunRestart("action may require restart patch"));
    EXPECT_TRUE(Called("ActionRequiresRestartCommand:patch,5,34,0,9"))
        << ::testing::PrintToString(context.calls);
    EXPECT_TRUE(log.lines.empty()) << "the context logs its own outcome";
}

TEST_P(RestartCommandsTest, RequiresRestartGoesToTheContextAndLoginOnlyLogs) {
    EXPECT_TRUE(RunRestart("action requires restart patch-{1+1}"));
    EXPECT_TRUE(Called("ActionRequiresRestartCommand:patch-{1+1},5,33,0,9"))
        << ::testing::PrintToString(context.calls);
    context.commandResult = false;
    EXPECT_FALSE(RunRestart("action requires restart"));

    context.calls.clear();
    EXPECT_TRUE(RunRestart("action requires login {1+1}"));
    EXPECT_EQ(log.lines, V{"Command succeeded|{1+1}|5|35|0"});
    EXPECT_FALSE(Called("ActionRequiresLoginCommand"));
}

INSTANTIATE_TEST_SUITE_P(Locales, RestartCommandsTest, ::testing::Values("C.UTF-8", "C"));

} // namespace
