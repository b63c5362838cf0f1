// The control manager's command services in the running agent, over the options double of the
// test program (and once over the agent's own settings): options read and written by name, the
// listener, wake-on-LAN and relay getters, the global option store that keeps the selected relay,
// the site list that answers a UDP gather command, and the download pings and retry triggers; under
// the C and C.UTF-8 locales.
#include "agent/client/AgentServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/AgentOptionValues.h"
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

// Over the agent's own values, options by name come from the settings file: a row's range and
// default apply, and a name without a row takes the caller's default when it is absent.
TEST_P(ControlCommandServicesTest, OptionsByNameAreReadFromTheAgentsSettings) {
    const std::unique_ptr<ControlCommandServices> agent = MakeAgentControlCommandServices();
    ClientSettings({{"_ZELClient_RelaySelect_MinRetryIntervalSeconds", "120"},
                    {"_ZELClient_RelaySelect_IntervalSeconds", "5"},
                    {"_ZELClient_Comm_EnableConnectionTriggers", "1"},
                    {"_ZELClient_NoSuchRow_Seconds", "33"}});
    InstalledAgentOptionValues().RefreshOptions();
    EXPECT_EQ(agent->NumericOption("_ZELClient_RelaySelect_MinRetryIntervalSeconds", 60), 120u);
    // Below the row's minimum of 600.
    EXPECT_EQ(agent->NumericOption("_ZELClient_RelaySelect_IntervalSeconds", 21600), 600u);
    EXPECT_EQ(agent->NumericOption("_ZELClient_RelaySelect_MaxRetryIntervalSeconds", 1), 7200u);
    EXPECT_TRUE(agent->BooleanOption("_ZELClient_Comm_EnableConnectionTriggers", false));
    EXPECT_TRUE(agent->BooleanOption("_ZELClient_Comm_ConnectedToZELNetwork", false));
    EXPECT_EQ(agent->NumericOption("_ZELClient_NoSuchRow_Seconds", 17), 33u);
    EXPECT_EQ(agent->NumericOption("_ZELClient_NoSuchRow_Other", 17), 17u);

    ClientSettings({});
    InstalledAgentOptionValues().RefreshOptions();
    EXPECT_EQ(agent->NumericOption("_ZELClient_RelaySelect_MinRetryIntervalSeconds", 1), 60u);
    EXPECT_FALSE(agent->BooleanOption("_ZELClient_Comm_EnableConnectionTriggers", true));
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

// The listener, wake-on-LAN, relay-selection and affiliation getters answer the options.
TEST_P(ControlCommandServicesTest, TheListenerWakeOnLanAndRelayGettersAnswerTheOptions) {
    FakeOptionValues& options = Options();
    options.boolean[8] = false;
    options.boolean[9] = true;
    options.boolean[10] = true;
    options.numeric[26] = 25;
    options.strings[5] = "subnet secret";
    options.strings[34] = "Lab;Office";
    options.boolean[27] = false;
    OptionsManager::The().SetListenPort(52311, "eth0 192.0.2.7 255.255.255.0");
    EXPECT_FALSE(commands->ListenEnable());
    EXPECT_TRUE(commands->GetWolForwardingEnabled());
    EXPECT_TRUE(commands->GetWolDebugLogging());
    EXPECT_EQ(commands->GetWolForwardingRate(), 25u);
    EXPECT_EQ(commands->GetWolForwardingPassword(), "subnet secret");
    EXPECT_EQ(commands->GetWOLNetInfo(), "eth0 192.0.2.7 255.255.255.0");
    EXPECT_EQ(commands->GetAffiliationSeekList(), "Lab;Office");
    EXPECT_FALSE(commands->GetRelaySelectAutomatic());
    options.boolean[8] = true;
    options.boolean[27] = true;
    EXPECT_TRUE(commands->ListenEnable());
    EXPECT_TRUE(commands->GetRelaySelectAutomatic());
}

// The base relay's host and the download relays' hosts, by the placement; a relay or server on
// this machine makes any relay preferred.
TEST_P(ControlCommandServicesTest, TheRelayHostsComeFromThePlacementAndTheRelayUrls) {
    OptionsManager& options = OptionsManager::The();
    Options().boolean[27] = false;
    options.SetActionSiteInfo(
        URL(U8("http://root.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite")));
    options.SetConfiguration(false, URLPath(U8("relay.example:52311")));
    options.SetPrimaryDownloadRelayUrl(
        URLPath(U8("http://RELAY.example:52311/tnmirror/downloads/")));
    options.SetSecondaryDownloadRelayUrl(URLPath(U8("http://[2001:db8::5]:52311/tnmirror/")));
    EXPECT_FALSE(commands->IsLocalRelayOrServer());
    EXPECT_EQ(commands->BaseRelayHost(), "relay.example");
    EXPECT_EQ(commands->PrimaryDownloadRelayHost(), "RELAY.example");
    EXPECT_EQ(commands->SecondaryDownloadRelayHost(), "[2001:db8::5]");
    // A manual relay that is the base relay is a preferred one.
    ControlManager& control = *init.control;
    EXPECT_TRUE(control.IsPreferredRelay());
    options.SetPrimaryDownloadRelayUrl(URLPath());
    EXPECT_EQ(commands->PrimaryDownloadRelayHost(), "");
    EXPECT_FALSE(control.IsPreferredRelay());

    options.SetConfigurationRoot();
    EXPECT_TRUE(commands->IsLocalRelayOrServer());
    EXPECT_TRUE(control.IsPreferredRelay());
    options.SetConfiguration(false, URLPath());
    EXPECT_FALSE(commands->IsLocalRelayOrServer());
}

// The last relay-selection time goes to the global option store in whole seconds and comes back.
TEST_P(ControlCommandServicesTest, TheLastRelaySelectionTimeIsKeptInTheGlobalStore) {
    const Instant at(std::int64_t{1700000000} * 1000000);
    commands->SetLastRelaySelectTime(at);
    EXPECT_EQ(Options().global["LastRelaySelectTime"], "1700000000");
    const std::optional<Instant> read = commands->GetLastRelaySelectTime();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, at);
}

// The global options: absent values read as none, and stored ones come back.
TEST_P(ControlCommandServicesTest, GlobalOptionsAreReadAndWrittenInTheGlobalStore) {
    EXPECT_FALSE(commands->GetGlobalOption("GatherUrl").has_value());
    commands->SetGlobalOption(
        "GatherUrl", "http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/a");
    EXPECT_EQ(Options().global["GatherUrl"],
              "http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/a");
    EXPECT_EQ(commands->GetGlobalOption("GatherUrl"),
              std::optional<std::string>(
                  "http://relay.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/a"));
    commands->SetGlobalOption("GatherUrl", "");
    EXPECT_EQ(commands->GetGlobalOption("GatherUrl"), std::optional<std::string>(""));
}

// The selected relay survives a restart of the control manager for the same gather URL, and only
// for it; a cleared selection is gone and makes a selection due at once.
TEST_P(ControlCommandServicesTest, TheSelectedRelayIsKeptForItsGatherUrl) {
    const std::string gatherUrl =
        "http://root.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";
    HostSelectorEntry selected;
    selected.hostName = "relay-%\xC3\xA9.example";
    selected.port = 52311;
    selected.distanceLow = 2;
    selected.distanceHigh = 3;
    SetSelectedHostSelectorEntry(selected);
    init.control->SaveSelectedRelay(gatherUrl);
    EXPECT_TRUE(Options().global.Has("HostSelector"));
    SetSelectedHostSelectorEntry(HostSelectorEntry());

    ControlManager restarted;
    restarted.SetCommandServices(commands.get());
    HostSelectorEntry loaded;
    EXPECT_FALSE(restarted.LoadSelectedRelay(loaded, gatherUrl + "x"));
    ASSERT_TRUE(restarted.LoadSelectedRelay(loaded, gatherUrl));
    EXPECT_EQ(loaded.hostName, selected.hostName);
    EXPECT_EQ(loaded.port, 52311);
    EXPECT_EQ(loaded.distanceLow, 2);
    EXPECT_EQ(loaded.distanceHigh, 3);

    restarted.ClearSelectedRelay();
    EXPECT_FALSE(restarted.LoadSelectedRelay(loaded, gatherUrl));
    EXPECT_EQ(Options().global["LastRelaySelectTime"], "0");
    restarted.SetCommandServices(nullptr);
}

// A UDP gather command names a site by the checksum of its URL: a site held at the named version
// is logged and gathered no further, a site held at another version leaves the command for the
// loop, and a checksum that names no site is logged as such.
struct GatherHashCase {
    ClientCommandID type;
    bool matchingUrl;
    bool sameVersion;
    const char* logged; // empty: the command waits for the loop
};

TEST_P(ControlCommandServicesTest, AGatherCommandIsAnsweredFromTheSiteList) {
    UseMasthead(PathOf(SignedMasthead()));
    Site* site = AddMailboxSiteFromMasthead(LocationOf(init.masthead), 12345);
    ASSERT_NE(site, nullptr);
    site->m_currentVersion = 7;
    const std::uint32_t checksum = SiteUrlChecksum(UTF8ToStd(site->m_siteLocator.UText()));
    const std::string held = "Already have site '" + UTF8ToStd(site->Name()) + "' (version 7)";
    const GatherHashCase cases[] = {
        {ClientCommandID::GatherHash, true, true, "GatherHash command received. "},
        {ClientCommandID::GatherHash, true, false, ""},
        {ClientCommandID::GatherHash, false, true, "GatherHash command received. No matching site"},
        {ClientCommandID::GatherHashMV, false, true,
         "GatherHashMV command received. No matching site"},
    };
    for (const GatherHashCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.matchingUrl ? " match" : "") +
                     (c.sameVersion ? " same" : ""));
        const std::size_t before = AgentLog().size();
        Post(std::make_unique<UICommandData>(c.type, c.sameVersion ? 7u : 8u,
                                             c.matchingUrl ? checksum : checksum + 1, 4));
        const ControlCommand taken = init.control->GetPendingCommand();
        const std::string log = AgentLog().substr(before);
        if (*c.logged == '\0') {
            EXPECT_EQ(taken.type, c.type);
            EXPECT_FALSE(Has(log, "command received")) << log;
            continue;
        }
        EXPECT_EQ(taken.type, ClientCommandID::NoCommand);
        EXPECT_TRUE(Has(log, c.logged)) << log;
        if (c.matchingUrl) {
            EXPECT_TRUE(Has(log, held)) << log;
        }
    }
}

// The action manager's side of the download pings and the connection event's retries.
class RecordingDownloads : public ActionManager {
public:
    void ReceivedDownloadPing(std::uint64_t id) override { pings.push_back(id); }
    void ReceivedDownloadCRCPing(std::uint32_t crc) override { crcPings.push_back(crc); }
    void NonTimerTriggerPendingDownloads() override { ++triggers; }

    std::vector<std::uint64_t> pings;
    std::vector<std::uint32_t> crcPings;
    int triggers = 0;
};

struct PingCase {
    ClientCommandID type;
    std::uint32_t argument1, argument2;
    const char* logged;
};

TEST_P(ControlCommandServicesTest, DownloadPingsReachTheActionManager) {
    RecordingDownloads downloads;
    ActionManager::Install(&downloads);
    const PingCase cases[] = {
        {ClientCommandID::DownloadAvailable, 5, 1, "DownloadPing command received (ID=4294967301)"},
        {ClientCommandID::DownloadAvailable, 77, 0, "DownloadPing command received (ID=77)"},
        {ClientCommandID::DownloadCRC, 0xCAFEF00Du, 0, "DownloadCRCPing command received"},
    };
    for (const PingCase& c : cases) {
        Post(std::make_unique<UICommandData>(c.type, c.argument1, c.argument2, 1));
        EXPECT_EQ(init.control->GetPendingCommand().type, ClientCommandID::NoCommand);
    }
    ActionManager::Install(nullptr);
    for (const PingCase& c : cases)
        EXPECT_TRUE(Has(AgentLog(), c.logged)) << c.logged;
    EXPECT_EQ(downloads.pings, (std::vector<std::uint64_t>{4294967301u, 77u}));
    EXPECT_EQ(downloads.crcPings, (std::vector<std::uint32_t>{0xCAFEF00Du}));
}

// A connection event, when the triggers are on, lets every site's gather and the pending downloads
// retry at once and is noted in the debug log; with the triggers off only the note is made.
TEST_P(ControlCommandServicesTest, AConnectionEventRetriesGathersAndDownloads) {
    Options().numeric[6] = 100;
    SetDebugLogDetail(Options());
    UseMasthead(PathOf(SignedMasthead()));
    Site* site = AddMailboxSiteFromMasthead(LocationOf(init.masthead), 12345);
    ASSERT_NE(site, nullptr);
    RecordingDownloads downloads;
    ActionManager::Install(&downloads);
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        Options().boolean[1] = enabled;
        site->m_nonTimerRetry = false;
        init.control->TriggerConnectionEvent(nullptr);
        EXPECT_EQ(site->m_nonTimerRetry, enabled);
        EXPECT_EQ(downloads.triggers, enabled ? 1 : 0);
    }
    ActionManager::Install(nullptr);
    EXPECT_TRUE(Has(DebugLog(), "Client detected possible network connection event."))
        << DebugLog();
}

// A command handed to the loop is noted in the debug log.
TEST_P(ControlCommandServicesTest, ACommandHandedToTheLoopIsNoted) {
    Post(std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 11, 12, 13));
    EXPECT_EQ(init.control->GetPendingCommand().type, ClientCommandID::ForceRefresh);
    EXPECT_TRUE(Has(DebugLog(),
                    "NewCommandArrived " +
                        std::to_string(static_cast<int>(ClientCommandID::ForceRefresh)) + " 11 12"))
        << DebugLog();
}

INSTANTIATE_TEST_SUITE_P(Locales, ControlCommandServicesTest, testing::Values("C", "C.UTF-8"));

} // namespace
