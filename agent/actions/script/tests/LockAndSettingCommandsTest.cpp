// The action lock commands and the setting, administrator and administrative-rights commands:
// the console-only rule, dated writes where the newest date wins, the failure texts, and the
// hand-over of "setting" and "administrator" to the evaluation context.
#include "agent/actions/script/tests/CommandFixture.h"
#include "agent/actions/script/tests/DatedSettingsDouble.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

constexpr const char* cEarly = "Sat, 19 Dec 2026 08:00:00 +0000";
constexpr const char* cLate = "Sat, 19 Dec 2026 10:00:00 +0000";

class LockAndSettingCommandsTest : public Testing::CommandFixture {
protected:
    LockAndSettingCommandsTest() {
        command.settingWriter = &store;
        context.actionLockController = 1;
    }
    static std::string Quoted(const char* date) { return std::string("\"") + date + "\""; }
    bool Evaluated() const {
        return std::count(context.calls.begin(), context.calls.end(), "GetInspectorContext") != 0;
    }
    std::string Lock() const { return store.Value("Client", "__LockState"); }

    Testing::DatedSettingsDouble store;
};

TEST_F(LockAndSettingCommandsTest, OnlyTheConsoleControllerMayLockOrUnlock) {
    for (const int controller : {0, 2}) {
        for (const std::string& line : V{"action lock until {1} " + Quoted(cLate),
                                         "action lock indefinite {1} ", "action unlock {1}"}) {
            context.calls.clear();
            log.lines.clear();
            context.actionLockController = controller;
            EXPECT_FALSE(Run(line)) << line;
            EXPECT_FALSE(Evaluated()) << line;
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].rfind("Command failed (Lock controller is not console)|{1}", 0),
                      0u)
                << log.lines[0];
        }
    }
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(LockAndSettingCommandsTest, IndefiniteAndUnlockWriteTheirValuesWithTheNewestDateWinning) {
    EXPECT_TRUE(Run("action lock indefinite " + Quoted(cLate)));
    EXPECT_EQ(Lock(), "true");
    // An older unlock counts as done and leaves the newer lock.
    EXPECT_TRUE(Run("action unlock " + Quoted(cEarly)));
    EXPECT_EQ(Lock(), "true");
    EXPECT_EQ(log.lines, (V{"Command succeeded|" + Quoted(cLate) + "|5|30|0",
                            "Command succeeded|" + Quoted(cEarly) + "|5|31|0"}));
    EXPECT_TRUE(Run("action unlock \"Sat, 19 Dec 2026 11:00:00 +0000\""));
    EXPECT_EQ(Lock(), "false");
}

TEST_F(LockAndSettingCommandsTest, UnlockWithoutADateFailsAndWritesNothing) {
    EXPECT_FALSE(Run("action unlock"));
    EXPECT_FALSE(Run("action lock indefinite   "));
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(log.lines, (V{"Command failed (Failed setting action lock)||5|31|0",
                            "Command failed (Failed setting action lock)|  |5|30|0"}));
}

TEST_F(LockAndSettingCommandsTest, LockUntilStoresTheExpirationTextAsGiven) {
    EXPECT_TRUE(Run("action lock until \"Sun, 20 Dec 2026 {10+2}:00:00 +0000\" " + Quoted(cLate)));
    EXPECT_EQ(Lock(), "Sun, 20 Dec 2026 12:00:00 +0000");
}

TEST_F(LockAndSettingCommandsTest, LockUntilFailures) {
    // A missing date; a date that does not parse or holds a NUL is the catch of Execute.
    EXPECT_FALSE(Run(std::string("action lock until ") + Quoted(cLate)));
    EXPECT_EQ(log.lines.back(), "Command failed (Missing expiration or effective dates)|" +
                                    Quoted(cLate) + "|5|32|0");
    for (const std::string& line :
         V{std::string("action lock until tomorrow ") + Quoted(cLate),
           std::string("action lock until ") + Quoted(cLate) + " \"32 Dec 2026 10:00:00 +0000\"",
           std::string("action lock until ") + Quoted(cLate) + " " + std::string(300, '9'),
           std::string("action lock until ") + Quoted(cLate) + " " +
               std::string("\"19 Dec 2026\0 +0000\"", 20),
           std::string("action unlock not-a-date")}) {
        context.calls.clear();
        EXPECT_FALSE(Run(line)) << line;
        ASSERT_FALSE(context.calls.empty());
        EXPECT_EQ(context.calls.back().rfind("ActionError:Execute catch: ", 0), 0u)
            << context.calls.back();
    }
    EXPECT_TRUE(store.entries.empty());
    store.refuse = true;
    EXPECT_FALSE(Run(std::string("action lock until ") + Quoted(cLate) + " " + Quoted(cLate)));
    EXPECT_EQ(log.lines.back().rfind("Command failed (Error parsing or writing to registry)|", 0),
              0u);
}

TEST_F(LockAndSettingCommandsTest, SettingAndAdministratorCommandsGoToTheContext) {
    command.sourceEncoding = DravinSourceEncoding::zqv;
    const struct {
        const char* line;
        const char* call;
    } cases[] = {
        {"setting \"a\"=\"b\" on x for client", "SettingCommand:\"a\"=\"b\" on x for client,5,37,0,"
                                                "__LockState,true,false,zqv"},
        {"setting delete a on x for client",
         "SettingDeleteCommand:a on x for client,5,38,0,__LockState,true,false,zqv"},
        {"administrator add n on x", "AdministratorAdd:n on x,5,39,0,zqv"},
        {"administrator delete n on x", "AdministratorDelete:n on x,5,40,0,zqv"},
    };
    for (const auto& c : cases) {
        context.calls.clear();
        context.commandResult = false;
        EXPECT_FALSE(Run(c.line)) << c.line;
        EXPECT_EQ(context.calls, V{c.call});
        context.commandResult = true;
        EXPECT_TRUE(Run(c.line)) << c.line;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LockAndSettingCommandsTest, AdministrativeRightsAreWrittenWithTheirDate) {
    EXPECT_TRUE(Run(std::string("administrative rights disable on ") + Quoted(cLate)));
    EXPECT_EQ(store.Value("Client", "__AdministrativeRights"), "disabled");
    EXPECT_EQ(std::count(context.calls.begin(), context.calls.end(), "EvalResolveOperatorSites"),
              1);
    // An older command succeeds, keeps the value and still re-resolves the operator sites.
    EXPECT_TRUE(Run(std::string("administrative rights enable on ") + Quoted(cEarly)));
    EXPECT_EQ(store.Value("Client", "__AdministrativeRights"), "disabled");
    EXPECT_EQ(std::count(context.calls.begin(), context.calls.end(), "EvalResolveOperatorSites"),
              2);
    EXPECT_EQ(log.lines.back(), "Command succeeded|on " + Quoted(cEarly) + "|5|41|0");
}

TEST_F(LockAndSettingCommandsTest, AdministrativeRightsFailures) {
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {std::string("administrative rights disable ON ") + Quoted(cLate), "Missing 'on' keyword"},
        {"administrative rights enable", "Missing 'on' keyword"},
        {std::string("administrative rights enable at ") + Quoted(cLate), "Missing 'on' keyword"},
        {"administrative rights enable on", "Missing effective date"},
        {"administrative rights enable on   ", "Missing effective date"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(Run(c.line)) << c.line;
        ASSERT_EQ(log.lines.size(), 1u) << c.line;
        EXPECT_EQ(log.lines[0].rfind("Command failed (" + c.reason + ")|", 0), 0u) << log.lines[0];
    }
    context.calls.clear();
    EXPECT_FALSE(Run("administrative rights enable on someday"));
    EXPECT_EQ(context.calls.back(), "ActionError:Execute catch: on someday");
    EXPECT_TRUE(store.entries.empty());
    store.refuse = true;
    log.lines.clear();
    EXPECT_FALSE(Run(std::string("administrative rights enable on ") + Quoted(cLate)));
    EXPECT_EQ(log.lines, (V{"Command failed (Error writing setting to settings store)|on " +
                            Quoted(cLate) + "|5|41|0"}));
    EXPECT_EQ(std::count(context.calls.begin(), context.calls.end(), "EvalResolveOperatorSites"),
              0);
}

} // namespace
