// The setting commands over real settings files in a temporary folder: what is written for the
// client and for a site, every failure in the order the checks run, the action lock, dated writes
// older than the stored one, the settings that take effect at once, the setting-name map and the
// percent-decoding of names and values, under the C and C.UTF-8 locales.
#include "agent/actions/context/ClientEvaluationContext.h"

#include "agent/actions/context/tests/ClientContextFixture.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/questions/tests/EncodingScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ClientContextTesting;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char cLock[] = "__LockState";

// "name = value on <later> for client" and its kin.
std::string Write(const std::string& name, const std::string& value,
                  const std::string& target = "client", const char* date = cLater) {
    return name + " = " + value + " on \"" + date + "\" for " + target;
}
std::string Delete(const std::string& name, const std::string& target = "client",
                   const char* date = cLater) {
    return name + " on \"" + date + "\" for " + target;
}

class SettingCommandsTest : public ClientContextFixture {
protected:
    bool Set(const std::string& text, DravinSourceEncoding encoding = DravinSourceEncoding::utf8) {
        return context->SettingCommand(text, arguments, cLock, "true", "false", index, cType,
                                       cState, encoding);
    }
    bool Remove(const std::string& text,
                DravinSourceEncoding encoding = DravinSourceEncoding::utf8) {
        return context->SettingDeleteCommand(text, arguments, cLock, "true", "false", index, cType,
                                             cState, encoding);
    }
};

TEST_P(SettingCommandsTest, ClientSettingsAreCheckedAgainstTheOptionCache) {
    struct Case {
        std::string text;
        bool result;
        std::string name;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {Write("_ZELClient_Download_RetryMinutes", "481"), false,
         "_ZELClient_Download_RetryMinutes", "<none>"},
        {Write("_ZELClient_Download_RetryMinutes", "480"), true, "_ZELClient_Download_RetryMinutes",
         "480"},
        {Write("_ZELClient_Download_DynamicThrottleEnabled", "2"), false,
         "_ZELClient_Download_DynamicThrottleEnabled", "<none>"},
        {Write("_ZELClient_Download_DynamicThrottleEnabled", "1"), true,
         "_ZELClient_Download_DynamicThrottleEnabled", "1"},
        // A name the option cache does not know is written as it comes.
        {Write("_Custom_Setting_A", "any value at all"), false, "_Custom_Setting_A", "<none>"},
        {Write("_Custom_Setting_A", "\"any value at all\""), true, "_Custom_Setting_A",
         "any value at all"},
        {Write("_Custom_Setting_B", "\"\""), true, "_Custom_Setting_B", ""},
    };
    // The cached value of the retry minutes, read before the write, is read again after it.
    EXPECT_EQ(GetOptionValueNumeric(41), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        EXPECT_EQ(Set(c.text), c.result);
        EXPECT_EQ(Stored("Client", c.name), c.stored);
        if (c.result)
            EXPECT_THAT(Lines(), ElementsAre(Succeeded(c.text)));
        else
            EXPECT_EQ(Lines().size(), 1u);
    }
    EXPECT_EQ(GetOptionValueNumeric(41), 480u);
    EXPECT_THAT(actions.calls, IsEmpty());
}

TEST_P(SettingCommandsTest, FailuresInTheOrderTheChecksRun) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string later = std::string("\"") + cLater + "\"";
    const std::vector<Case> cases = {
        {"", "Missing setting name"},
        {"\"\" = 1 on " + later + " for client", "Missing setting name"},
        {"a=b on " + later + " for client", "Missing setting value"},
        {"a = b", "Missing 'on' keyword"},
        {"a = b On " + later + " for client", "Missing 'on' keyword"},
        {"a = b on", "Missing effective date"},
        {"a = b on " + later, "Missing 'for' keyword"},
        {"a = b on " + later + " For client", "Missing 'for' keyword"},
        {"a = b on " + later + " for", "syntax error"},
        {"a = b on " + later + " for Client", "Invalid command syntax"},
        {"a = b on " + later + " for everyone", "Invalid command syntax"},
        {"a = b on " + later + " for site", "Invalid command syntax"},
        {"a = b on " + later + " for site no-such-site", "Invalid command syntax"},
        {"a = b on " + later + " for current", "Missing 'site' keyword"},
        {"a = b on " + later + " for current Site", "Missing 'site' keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        EXPECT_FALSE(Set(c.text));
        EXPECT_THAT(Lines(), ElementsAre(Failed(c.message, c.text)));
        EXPECT_EQ(context->GetLastErrorMessage(), c.message);
    }
    EXPECT_EQ(Stored("Client", "a"), "<none>");
}

TEST_P(SettingCommandsTest, ANameOrValueTheExchangeSetCannotHoldIsAnEncodingError) {
    EncodingScope scope(GetParam(), "US-ASCII");
    const std::string name = Write("_Custom_\xC3\xA9", "v");
    const std::string value = Write("_Custom_Setting_A", "\xC3\xA9");
    EXPECT_FALSE(Set(name, DravinSourceEncoding::zqv));
    EXPECT_FALSE(Set(value, DravinSourceEncoding::zqv));
    EXPECT_FALSE(Remove(Delete("_Custom_\xC3\xA9"), DravinSourceEncoding::zqv));
    EXPECT_THAT(Lines(),
                ElementsAre(Failed("Encoding error in name.", name),
                            Failed("Encoding error in value.", value),
                            Failed("Encoding error in name.", Delete("_Custom_\xC3\xA9"))));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "<none>");
    // The same text as UTF-8 content is written.
    EXPECT_TRUE(Set(value, DravinSourceEncoding::utf8));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "\xC3\xA9");
}

TEST_P(SettingCommandsTest, ADateThatDoesNotParse) {
    // "setting" fails without a line of its own; "setting delete" says why.
    EXPECT_FALSE(Set("a = b on \"not a date\" for client"));
    EXPECT_FALSE(Set("a = b on \"Sun, 01 Mar 2026 10:00:00\" for client"));
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_FALSE(Remove("a on \"not a date\" for client"));
    EXPECT_THAT(Lines(),
                ElementsAre(Failed("Invalid effective date", "a on \"not a date\" for client")));
}

TEST_P(SettingCommandsTest, TheActionLockIsWrittenOnlyUnderTheConsole) {
    struct Case {
        const char* controller;
        const char* value;
        bool written;
    };
    for (const Case& c : std::vector<Case>{{"console", "TRUE", true},
                                           {"console", "False", true},
                                           {"console", "yes", false},
                                           {"client", "TRUE", false},
                                           {"nobody", "true", false},
                                           {"client", "yes", false}}) {
        SCOPED_TRACE(std::string(c.controller) + " " + c.value);
        ReplaceSettings("");
        log->lines.clear();
        OptionsManager::The().SetActionLockController(c.controller);
        const std::string text = Write("__lockstate", c.value);
        EXPECT_EQ(Set(text), c.written);
        if (c.written) {
            EXPECT_THAT(Lines(), ElementsAre(Succeeded(text)));
            EXPECT_EQ(Stored("Client", "__lockstate"), c.value);
        } else {
            EXPECT_THAT(Lines(),
                        ElementsAre(Failed("invalid setting command for action lock", text)));
            EXPECT_EQ(Stored("Client", "__lockstate"), "<none>");
        }
    }
    // The lock is never deleted by a setting command, and nothing says so.
    log->lines.clear();
    OptionsManager::The().SetActionLockController("console");
    ASSERT_TRUE(Set(Write(cLock, "true")));
    log->lines.clear();
    EXPECT_FALSE(Remove(Delete("__LOCKSTATE")));
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_EQ(Stored("Client", cLock), "true");
    OptionsManager::The().SetActionLockController("nobody");
}

TEST_P(SettingCommandsTest, ASiteIsFoundByTheTailOfItsLocatorInAnyCase) {
    const std::string base = "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/";
    ASSERT_NE(MakeSite(SiteType(), base + "one/Site-Tail", "site-c"), nullptr);
    ASSERT_NE(MakeSite(SiteType(), base + "two/site-tail", "site-b"), nullptr);
    const std::string text = Write("_Site_Setting", "v1", "site SITE-TAIL");
    EXPECT_TRUE(Set(text));
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(text)));
    // The first site of the list (site-b, by the list's order) wins.
    EXPECT_EQ(StoredForSite("site-b", "_Site_Setting"), "v1");
    EXPECT_EQ(StoredForSite("site-c", "_Site_Setting"), "<none>");
    EXPECT_EQ(Stored("Client", "_Site_Setting"), "<none>");

    // "current site" is the running action's site.
    EXPECT_TRUE(Set(Write("_Site_Setting", "v2", "current site")));
    EXPECT_EQ(StoredForSite("actionsite", "_Site_Setting"), "v2");
    EXPECT_TRUE(Remove(Delete("_Site_Setting", "site two/site-tail")));
    EXPECT_EQ(StoredForSite("site-b", "_Site_Setting"), "<none>");
}

TEST_P(SettingCommandsTest, ARelaySettingForcesARelaySelectionForTheClientOnly) {
    EXPECT_TRUE(Set(Write("__RelayServer1", "http://relay-a:52311/", "current site")));
    EXPECT_FALSE(ControlManager::The().IsForceRelaySelect());
    EXPECT_TRUE(Set(Write("__RELAYSERVER1", "http://relay-a:52311/")));
    EXPECT_TRUE(ControlManager::The().IsForceRelaySelect());
    EXPECT_EQ(ControlManager::The().GetRelaySelectReason(),
              RegisterOrRelaySelectReason::SettingChange);
    ResetControl();
    EXPECT_TRUE(Remove(Delete("__RelaySelect_Automatic")));
    EXPECT_TRUE(ControlManager::The().IsForceRelaySelect());
}

TEST_P(SettingCommandsTest, SettingsThatTakeEffectAtOnceReachTheirOwners) {
    struct Case {
        std::string name;
        std::string value;
        std::string call;
    };
    const std::vector<Case> cases = {
        {"_ZELClient_PowerHistory_TrackingWindowDays", "3", "power-sliding-window:259200000000"},
        {"_ZELClient_PowerHistory_IdleThresholdSeconds", "60", "power-idle-threshold:60000000"},
        {"_ZELClient_PowerHistory_MonitorPollPeriodSeconds", "30",
         "power-monitor-poll-period:30000000"},
        {"_ZELClient_PowerHistory_ForcedCleanupPeriodMinutes", "5",
         "power-forced-cleanup-period:300000000"},
        {"_ZELClient_PowerHistory_MaximumNumberOfEvents", "10", "power-maximum-events:10"},
        {"_ZELClient_PowerHistory_EnablePowerHistory", "1", "power-enable:1"},
        {"_ZELClient_ActionManager_TrayMode", "alwaystray", "ui-tray-mode:3"},
        {"_ZELClient_ActionManager_BalloonMode", "NoBalloon", "ui-balloon-mode:0"},
        {"_ZELClient_ActionManager_HasMainDialog", "0", "ui-main-dialog:0"},
        {"_ZELClient_ActionManager_ActionRunningTray", "1", "ui-running-tray:1"},
        {"_ZELClient_ActionManager_UIActionRunningTopmost", "1", "ui-running-topmost:1"},
        {"_ZELClient_ActionManager_CompletionDialogTimeoutSeconds", "20",
         "completion-dialog-timeout:20"},
        {"_ZELClient_ActionManager_SuppressCompletionDialog", "1", "suppress-completion-dialog:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.calls.clear();
        EXPECT_TRUE(Set(Write(c.name, c.value)));
        EXPECT_THAT(actions.calls, ElementsAre(c.call));
        // For a site nothing takes effect.
        actions.calls.clear();
        EXPECT_TRUE(Set(Write(c.name, c.value, "current site")));
        EXPECT_THAT(actions.calls, IsEmpty());
    }
    // A deletion applies the default.
    actions.calls.clear();
    EXPECT_TRUE(Remove(Delete("_ZELClient_PowerHistory_TrackingWindowDays")));
    EXPECT_EQ(Stored("Client", "_ZELClient_PowerHistory_TrackingWindowDays"), "<none>");
    EXPECT_THAT(actions.calls, ElementsAre("power-sliding-window:1209600000000"));
    // A deleted mode applies its default word.
    actions.calls.clear();
    EXPECT_TRUE(Remove(Delete("_ZELClient_ActionManager_TrayMode")));
    EXPECT_TRUE(Remove(Delete("_ZELClient_ActionManager_BalloonMode")));
    EXPECT_THAT(actions.calls, ElementsAre("ui-tray-mode:2", "ui-balloon-mode:1"));
    // Settings that take effect when next read, and the GPS setting, hand nothing on.
    actions.calls.clear();
    EXPECT_TRUE(Set(Write("_ZELClient_Resource_GPSEnable", "1")));
    EXPECT_TRUE(Set(Write("_ZELClient_Download_RetryMinutes", "5")));
    EXPECT_THAT(actions.calls, IsEmpty());
}

TEST_P(SettingCommandsTest, AnOlderWriteSucceedsAndChangesNothing) {
    ASSERT_TRUE(Set(Write("_Custom_Setting_A", "new")));
    log->lines.clear();
    const std::string older = Write("_Custom_Setting_A", "old", "client", cEarlier);
    EXPECT_TRUE(Set(older));
    EXPECT_THAT(Lines(),
                ElementsAre("Command succeeded (Not set as timestamp older than current value, "
                            "no failure reported)|" +
                            older + "|3|53|1"));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "new");
    // An older deletion also succeeds, and the setting stays.
    log->lines.clear();
    const std::string remove = Delete("_Custom_Setting_A", "client", cEarlier);
    EXPECT_TRUE(Remove(remove));
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(remove)));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "new");
    // An equal date overwrites.
    EXPECT_TRUE(Set(Write("_Custom_Setting_A", "same")));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "same");
}

TEST_P(SettingCommandsTest, AStoreThatRaisesLeavesItsTextInTheFailure) {
    FailingStore failing;
    context->SetSettingWriters(failing, failing);
    const std::string write = Write("_Custom_Setting_A", "v");
    const std::string remove = Delete("_Custom_Setting_A", "current site");
    EXPECT_FALSE(Set(write));
    EXPECT_FALSE(Remove(remove));
    EXPECT_THAT(Lines(), ElementsAre(Failed("Error writing setting value: disk full", write),
                                     Failed("Error clearing setting value: disk full", remove)));
}

// A context whose crypto set-up refuses the FIPS mode the settings ask for.
class RefusingFipsContext : public ClientEvaluationContext {
public:
    using ClientEvaluationContext::ClientEvaluationContext;
    int refreshes = 0;

protected:
    bool RefreshFipsMode() override {
        ++refreshes;
        return false;
    }
};

TEST_P(SettingCommandsTest, ARefusedFipsModeStopsTheAgentAfterTheWrite) {
    // The stop request stays for the life of the process: the command runs in a child.
    EXPECT_EXIT(
        {
            auto recording = std::make_unique<RecordingLog>();
            RecordingLog* lines = recording.get();
            RefusingFipsContext refusing(agent, a2a, std::move(recording));
            const std::string text = Write("_ZELClient_Cryptography_FipsMode", "required");
            const bool result =
                refusing.SettingCommand(text, arguments, cLock, "true", "false", index, cType,
                                        cState, DravinSourceEncoding::utf8);
            const bool ok =
                !result && refusing.refreshes == 1 &&
                lines->lines ==
                    std::vector<std::string>{Failed("Error reconfiguring fips mode", text)} &&
                Stored("Client", "_ZELClient_Cryptography_FipsMode") == "required" &&
                ControlManager::The().GetStopRequest() &&
                ControlManager::The().GetStopReason() == FipsFailure;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(SettingCommandsTest, NamesAndValuesArePercentDecoded) {
    EXPECT_TRUE(Set(Write("_Custom%20Setting", "%22a%20b%22")));
    EXPECT_EQ(Stored("Client", "_Custom Setting"), "\"a b\"");
    EXPECT_TRUE(
        Set("\"_Custom_Quoted\"=\"two words\" on \"" + std::string(cLater) + "\" for client"));
    EXPECT_EQ(Stored("Client", "_Custom_Quoted"), "two words");
}

TEST_P(SettingCommandsTest, ARelevanceClauseIsSubstitutedFirst) {
    EXPECT_TRUE(Set(Write("_Custom_Setting_A", "{\"sub\" & \"stituted\"}")));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "substituted");
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(Write("_Custom_Setting_A", "substituted"))));
    log->lines.clear();
    const std::string bad = Write("_Custom_Setting_A", "{no such thing (");
    EXPECT_FALSE(Set(bad));
    EXPECT_FALSE(Remove(bad));
    EXPECT_THAT(Lines(), ElementsAre("Relevance substitution failed|" + bad + "|3|53|1",
                                     "Relevance substitution failed|" + bad + "|3|53|1"));
}

TEST_P(SettingCommandsTest, DeletingANameThatIsNotThere) {
    EXPECT_FALSE(Remove(""));
    EXPECT_THAT(Lines(), IsEmpty());
    // A deletion of a setting never written still leaves its mark, so an older write loses.
    EXPECT_TRUE(Remove(Delete("_Custom_Setting_A")));
    EXPECT_TRUE(Set(Write("_Custom_Setting_A", "old", "client", cEarlier)));
    EXPECT_EQ(Stored("Client", "_Custom_Setting_A"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Locales, SettingCommandsTest, testing::Values("C", "C.UTF-8"));

// ---- The setting-name map and the percent decoding ----

TEST(SettingNameMapTest, HoldsTheTwentyTwoNamesOfTheOptionTablesInAnyCase) {
    using Context = ClientEvaluationContext;
    const Context::SettingNameMap& map = Context::GetSettingNameMap();
    EXPECT_EQ(map.size(), 22u);
    struct Case {
        const char* name;
        Context::DynamicClientSetting setting;
    };
    for (const Case& c : std::vector<Case>{
             {"__RelayServer1", Context::RelaySelection},
             {"__relayserver2", Context::RelaySelection},
             {"__RELAYSELECT_AUTOMATIC", Context::RelaySelection},
             {"_ZELClient_Cryptography_FipsMode", Context::FipsMode},
             {"_ZELClient_ClientAPI_PollingIntervalMilliseconds",
              Context::ClientAPIPollingInterval},
             {"_ZELClient_UsageManager_EnableAppUsageSummary", Context::ApplicationUsageSummary},
             {"_ZELClient_UsageManager_EnableAppUsageSummaryPath",
              Context::ApplicationUsageSummary},
             {"_ZELClient_UsageManager_EnableAppUsageSummaryApps",
              Context::ApplicationUsageSummary},
             {"_ZELClient_PowerHistory_IdleThresholdSeconds", Context::PowerHistoryIdleThreshold},
             {"_ZELClient_PowerHistory_TrackingWindowDays", Context::PowerHistoryTrackingWindow},
             {"_ZELClient_PowerHistory_MonitorPollPeriodSeconds",
              Context::PowerHistoryMonitorPollPeriod},
             {"_ZELClient_PowerHistory_ForcedCleanupPeriodMinutes",
              Context::PowerHistoryForcedCleanupPeriod},
             {"_ZELClient_PowerHistory_MaximumNumberOfEvents",
              Context::PowerHistoryMaximumNumberOfEvents},
             {"_ZELClient_PowerHistory_EnablePowerHistory", Context::PowerHistoryEnable},
             {"_ZELClient_ActionManager_TrayMode", Context::UITrayMode},
             {"_ZELClient_ActionManager_BalloonMode", Context::UIBalloonMode},
             {"_ZELClient_ActionManager_HasMainDialog", Context::HasMainDialog},
             {"_ZELClient_ActionManager_ActionRunningTray", Context::ActionRunningTray},
             {"_ZELClient_ActionManager_UIActionRunningTopmost", Context::ActionRunningTopmost},
             {"_ZELClient_ActionManager_CompletionDialogTimeoutSeconds",
              Context::CompletionDialogTimeoutSeconds},
             {"_ZELClient_ActionManager_SuppressCompletionDialog",
              Context::SuppressCompletionDialog},
             {"_zelclient_resource_gpsenable", Context::GPSEnable},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Context::GetDynamicClientSettingChanged(c.name), c.setting);
    }
    EXPECT_EQ(Context::GetDynamicClientSettingChanged("_ZELClient_Download_RetryMinutes"),
              Context::NotDynamic);
    EXPECT_EQ(Context::GetDynamicClientSettingChanged(""), Context::NotDynamic);
    EXPECT_EQ(Context::GetDynamicClientSettingChanged("__RelayServer"), Context::NotDynamic);
}

class PercentDecodingTest : public ::testing::TestWithParam<const char*> {
protected:
    std::string Decode(const std::string& text, DravinSourceEncoding encoding,
                       bool* converted = nullptr) {
        std::string out = "stale";
        const bool done = context.TransformPercentEncodedItem(text, out, encoding);
        if (converted) *converted = done;
        return done ? out : "<failed>";
    }

    RecordingAgent agent;
    A2AServer a2a;
    ClientEvaluationContext context{agent, a2a, nullptr};
};

TEST_P(PercentDecodingTest, ExchangeContentDecodesAsBytesOfTheExchangeSet) {
    EncodingScope scope(GetParam(), "ISO-8859-1");
    EXPECT_EQ(Decode("%E9t%E9", DravinSourceEncoding::zqv), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Decode("plain%20text%", DravinSourceEncoding::zqv), "plain text%");
    // Text already in UTF-8 goes to the exchange set and back.
    EXPECT_EQ(Decode("\xC3\xA9%41", DravinSourceEncoding::zqv), "\xC3\xA9"
                                                                "A");
}

TEST_P(PercentDecodingTest, UTF8ContentDecodesAsUTF8) {
    EncodingScope scope(GetParam(), "ISO-8859-1");
    EXPECT_EQ(Decode("%C3%A9t%C3%A9", DravinSourceEncoding::utf8), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Decode("%E9", DravinSourceEncoding::utf8), "\xE9");
    EXPECT_EQ(Decode("", DravinSourceEncoding::utf8), "");
}

TEST_P(PercentDecodingTest, TextTheExchangeSetCannotHoldFails) {
    EncodingScope scope(GetParam(), "US-ASCII");
    EXPECT_EQ(Decode("\xC3\xA9", DravinSourceEncoding::zqv), "<failed>");
    EXPECT_EQ(Decode("%E9", DravinSourceEncoding::zqv), "<failed>");
    EXPECT_EQ(Decode("a%41", DravinSourceEncoding::zqv), "aA");
}

INSTANTIATE_TEST_SUITE_P(Locales, PercentDecodingTest, testing::Values("C", "C.UTF-8"));

} // namespace
