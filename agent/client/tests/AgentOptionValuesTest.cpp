// The options manager's values over the agent's settings files, in a child that sees a test's
// folder as /var/opt: the global option store's typed values, client settings with their dates,
// and what a second process reads of them afterwards.
#include "agent/client/AgentOptionValues.h"

#include "agent/client/AgentServices.h"
#include "agent/client/tests/RunInChild.h"
#include "agent/control/instance/ClientPlatform.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs `body` over the agent's installed option values in a child inside the private folders; its
// text comes back.
std::string InAgentFolders(const std::string& varOpt, const std::string& etcOpt,
                           const std::function<std::string(AgentOptionValues&)>& body) {
    return Testing::RunInChild(varOpt, etcOpt, [&] {
        InstallControlServices();
        PlatformStoragePathSetup();
        return body(InstalledAgentOptionValues());
    });
}

std::string ValueText(const std::optional<std::string>& value) {
    return value ? *value : "<none>";
}

class AgentOptionValuesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        ::setenv("LC_ALL", GetParam(), 1);
        fs::create_directories(varOpt.Child("ZELClient"));
        fs::create_directories(etcOpt.Child("ZELClient"));
        std::ofstream(varOpt.Child("ZELClient/zelclient.config"));
    }
    void TearDown() override { ::setenv("LC_ALL", "C.UTF-8", 1); }

    Testing::TemporaryFolder varOpt, etcOpt;
};

TEST_P(AgentOptionValuesTest, GlobalValuesKeepTheirTypesAcrossProcesses) {
    const std::string written = InAgentFolders(varOpt.Path(), etcOpt.Path(), [](auto& values) {
        GlobalOptionValues& global = values.GlobalOptions();
        const bool stored = global.SetUInt64("ComputerIdentity", 18446744073709551615ull) &&
                            global.SetInt64("ClockShift", -3600) &&
                            global.SetBool("Registered", true) &&
                            global.SetString("Übersicht", "größe") &&
                            global.SetFileLocation("Where", FileLocation(U8("/var/opt/x y")));
        global.Flush("ComputerIdentity");
        return std::string(stored ? "stored" : "refused");
    });
    ASSERT_EQ(written, "stored");
    // A second process reads what the first one wrote.
    const std::string read = InAgentFolders(varOpt.Path(), etcOpt.Path(), [](auto& values) {
        GlobalOptionValues& global = values.GlobalOptions();
        const auto id = global.GetUInt64("ComputerIdentity");
        const auto shift = global.GetInt64("ClockShift");
        const auto registered = global.GetBool("Registered");
        const auto where = global.GetFileLocation("Where");
        return (id ? std::to_string(*id) : "<none>") + "|" +
               (shift ? std::to_string(*shift) : "<none>") + "|" +
               (registered ? (*registered ? "true" : "false") : "<none>") + "|" +
               ValueText(global.GetString("Übersicht")) + "|" +
               (where ? UTF8ToStd(where->PathRef()) : "<none>") + "|" +
               ValueText(global.GetString("Missing")) + "|" +
               (global.GetUInt32("Übersicht") ? "number" : "not a number");
    });
    EXPECT_EQ(read, "18446744073709551615|-3600|true|größe|/var/opt/x y|<none>|not a number");
}

TEST_P(AgentOptionValuesTest, ClientSettingsKeepTheirValueAndDate) {
    const std::string out = InAgentFolders(varOpt.Path(), etcOpt.Path(), [](auto& values) {
        const bool stored =
            values.SetClientSetting("_ZELClient_Test_Number", "42", Instant::Jan_1_1970_GMT());
        const std::uint32_t number =
            values.GetSettingValueNumeric("_ZELClient_Test_Number", 0, 100, 7);
        const std::uint32_t clamped =
            values.GetSettingValueNumeric("_ZELClient_Test_Number", 0, 10, 7);
        const std::uint32_t absent =
            values.GetSettingValueNumeric("_ZELClient_Test_None", 0, 100, 7);
        const bool flag = values.GetSettingValueBoolean("_ZELClient_Test_None", true);
        return std::string(stored ? "stored" : "refused") + "|" + std::to_string(number) + "|" +
               std::to_string(clamped) + "|" + std::to_string(absent) + "|" +
               (flag ? "true" : "false") + "|" +
               ValueText(values.GetSettingDateString("_ZELClient_Test_Number"));
    });
    EXPECT_EQ(out, "stored|42|10|7|true|Thu, 01 Jan 1970 00:00:00 +0000");
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentOptionValuesTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
