// The control manager's command services in the running agent, over the options double of the
// test program: options read and written by name, the listener, wake-on-LAN and relay getters,
// the global option store that keeps the selected relay, the site list that answers a UDP gather
// command, and the download pings and retry triggers; under the C and C.UTF-8 locales.
#include "agent/client/AgentServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/sites/Site.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ClientTesting;

class ControlCommandServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        commands = MakeAgentControlCommandServices(Options());
        init.control->SetCommandServices(commands.get());
    }
    void TearDown() override {
        init.control->SetCommandServices(nullptr);
        ClientFixture::TearDown();
    }
    static void Post(std::unique_ptr<UIData> item) {
        ASSERT_TRUE(GetIOManToCtrlManQueue().WriteMessage(item));
    }

    std::unique_ptr<ControlCommandServices> commands;
};

// Options read by name come from the option cache's row of that name; each case stores the
// opposite of the default the caller passes, so that a default answer shows.
struct NamedOptionCase {
    const char* name;
    bool numeric;
    std::uint32_t id;
    std::uint32_t stored;
    std::uint32_t byDefault;
};

TEST_P(ControlCommandServicesTest, OptionsReadByNameComeFromTheOptionCache) {
    const NamedOptionCase cases[] = {
        {"_ZELClient_RelaySelect_IntervalSeconds", true, 28, 3600, 21600},
        {"_ZELClient_RelaySelect_MinRetryIntervalSeconds", true, 29, 120, 60},
        {"_ZELClient_RelaySelect_MaxRetryIntervalSeconds", true, 30, 900, 7200},
        {"_ZELClient_PreferredRelay_MaximumHopCount", true, 57, 3, 1},
        {"_ZELClient_PreferredRelay_MaxAffiliationsToCheck", true, 58, 4, 1},
        {"_ZELClient_Comm_ConnectedToZELNetwork", false, 0, 0, 1},
        {"_ZELClient_Comm_EnableConnectionTriggers", false, 1, 1, 0},
        {"_ZELClient_RelaySelect_DisableIPChangeTrigger", false, 37, 1, 0},
        {"_ZELClient_RelaySelect_DelayOnIPChange", false, 38, 0, 1},
        {"_ZELClient_RelaySelect_AlwaysOnIPListChange", false, 39, 1, 0},
    };
    for (const NamedOptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.numeric) {
            Options().numeric[c.id] = c.stored;
            EXPECT_EQ(commands->NumericOption(c.name, c.byDefault), c.stored);
        } else {
            Options().boolean[c.id] = c.stored != 0;
            EXPECT_EQ(commands->BooleanOption(c.name, c.byDefault != 0), c.stored != 0);
        }
    }
}

// A name no row knows is read as a client setting by name, with the caller's default.
TEST_P(ControlCommandServicesTest, ANameWithoutARowIsReadAsAClientSetting) {
    Options().numericSettingReads.clear();
    EXPECT_EQ(commands->NumericOption("_ZELClient_NoSuchRow_Seconds", 17), 17u);
    ASSERT_EQ(Options().numericSettingReads.size(), 1u);
    EXPECT_EQ(Options().numericSettingReads[0].first, "_ZELClient_NoSuchRow_Seconds");
    EXPECT_TRUE(commands->BooleanOption("_ZELClient_NoSuchRow_Enable", true));
    EXPECT_FALSE(commands->BooleanOption("_ZELClient_NoSuchRow_Enable", false));
}

// The connected-to-network flag follows the setting, and a change is written back to it.
TEST_P(ControlCommandServicesTest, TheConnectedFlagFollowsTheSettingAndIsWrittenBack) {
    ControlManager& control = *init.control;
    Options().boolean[0] = false;
    EXPECT_FALSE(control.GetConnectedToZELNetwork(nullptr));
    EXPECT_FALSE(Options().boolean[0]);
    control.SetConnectedToZELNetwork(true, nullptr);
    EXPECT_TRUE(Options().boolean[0]);
    EXPECT_TRUE(control.GetConnectedToZELNetwork(nullptr));
    commands->SetOptionValueBoolean("_ZELClient_Comm_ConnectedToZELNetwork", false);
    EXPECT_FALSE(Options().boolean[0]);
}

INSTANTIATE_TEST_SUITE_P(Locales, ControlCommandServicesTest, testing::Values("C", "C.UTF-8"));

} // namespace
