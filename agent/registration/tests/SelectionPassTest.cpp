// The selection pass against the loopback relay: the affiliation groups of the seek list, the
// automatic stage over a stored relay list, the ladder of stages after it, quarantine mode, the
// stage-failure rules and restarts after address changes.
#include "agent/registration/InnerRelaySelector.h"

#include "agent/registration/tests/SelectionFixture.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(AffiliationSeekListTest, LowerCasedDotsMadeUnderscoresTrimmed) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale pin(locale);
        ASSERT_TRUE(pin.Active()) << locale;
        EXPECT_EQ(ProcessedAffiliationSeekList("Site.A;b"), "site_a;b");
        EXPECT_EQ(ProcessedAffiliationSeekList("  Z.Z.Z ; Q "), "z_z_z ; q");
        EXPECT_EQ(ProcessedAffiliationSeekList(""), "");
        // Only ASCII letters change case.
        EXPECT_EQ(ProcessedAffiliationSeekList("\xC3\x89t\xC3\xA9.X"), "\xC3\x89t\xC3\xA9_x");
    }
}

class SelectionPassTest : public SelectionFixture {
protected:
    InnerRelaySelector& pass() { return InnerRelaySelector::The(); }
    bool Step(bool allowRetry, bool& needRetry) {
        return pass().RelaySelect(allowRetry, needRetry, *logger);
    }
    bool Step(bool allowRetry = false) {
        bool needRetry = false;
        return Step(allowRetry, needRetry);
    }
};

TEST_F(SelectionPassTest, SeekListGivesOneGroupPerItem) {
    RegistrationOptionValues().boolean[27] = true; // __RelaySelect_Automatic
    RegistrationOptionValues().strings[34] = "Site.A;b";
    pass().StartSelection(false, SiteInfo(), DataFolder());
    ASSERT_EQ(pass().CurrentStage(), InnerRelaySelector::Automatic);
    EXPECT_TRUE(
        selection.SelectLogged("Initializing automatic selection with affiliations site_a;b"));
    EXPECT_EQ(pass().Affiliation(), "site_a");
    // No stored relay list: the group ends at once and the next one is prepared.
    EXPECT_FALSE(Step());
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Automatic);
    EXPECT_EQ(pass().Affiliation(), "b");

    // An empty seek list is one unaffiliated search.
    RegistrationOptionValues().strings[34] = "";
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_EQ(pass().RemainingAffiliations(), "*");
    EXPECT_EQ(pass().Affiliation(), "");
}

TEST_F(SelectionPassTest, AutomaticWithoutRelayListSkipsToRoot) {
    RegistrationOptionValues().boolean[27] = true;
    pass().StartSelection(false, SiteInfo(), DataFolder());
    const std::size_t before = Registrations(*relay_).size();
    bool needRetry = false;
    ASSERT_TRUE(Step(false, needRetry)) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(needRetry);
    const Lines expected = {
        "InnerRelaySelector Starting.",
        "InnerRelaySelector PRIMARY skipped: automatic relay selection active.",
        "InnerRelaySelector SECONDARY skipped: automatic relay selection active.",
        "InnerRelaySelector MANUAL skipped: automatic relay selection active.",
        "InnerRelaySelector FAILOVER skipped: failover address list empty.",
        "InnerRelaySelector ROOT.",
        "InnerRelaySelector ROOT: ROOT selected.",
    };
    EXPECT_EQ(selection.SelectLines("InnerRelaySelector"), expected);
    EXPECT_TRUE(selection.SelectLogged("Going direct."));
    EXPECT_TRUE(selection.SelectLogged("Finished (selected root)."));
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Finished);
    // A finished pass says so and throws.
    EXPECT_THROW(Step(), RelaySelectorFinished);
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector FINISHED."));
}

TEST_F(SelectionPassTest, AutomaticWithoutRelayListTakesTheFailoverList) {
    RegistrationOptionValues().boolean[27] = true;
    RegistrationOptionValues().strings[21] = " 127.0.0.1 ";        // failover relay list
    RegistrationOptionValues().strings[19] = "http://127.0.0.1:1"; // single: unused with a list
    pass().StartSelection(false, SiteInfo(), DataFolder());
    ASSERT_TRUE(Step()) << ::testing::PrintToString(selection.relaySelect);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(relay_->Port()) + "/tnmirror/downloads/";
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector::ATTEMPT_FAILOVER on relay: " + url))
        << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Finished (selected failover)."));
    EXPECT_EQ(SelectedHostSelectorEntry().port, relay_->Port());
}

TEST_F(SelectionPassTest, NearbyRelayOfTheStoredListOnTheOwnSubnet) {
    RegistrationOptionValues().boolean[27] = true;
    WriteStoredRelayList();
    GatewayOnLoopback();
    pass().StartSelection(false, SiteInfo(), DataFolder());
    const std::size_t before = Registrations(*relay_).size();
    ASSERT_TRUE(Step()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Finished (selected nearby relay)."));
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    EXPECT_EQ(SelectedHostSelectorEntry().address, IPAddressUnified(127, 0, 0, 1));
    EXPECT_EQ(SelectedHostSelectorEntry().distanceHigh, 0);
    // On the own subnet: never probed.
    EXPECT_EQ(selection.icmp.sent, 0u);
}

TEST_F(SelectionPassTest, UnreachableCandidateIsNeverRegisteredWith) {
    RegistrationOptionValues().boolean[27] = true;
    WriteStoredRelayList();
    pass().StartSelection(false, SiteInfo(), DataFolder());
    const std::size_t before = Registrations(*relay_).size();
    // No echo answers: the candidate stays at distance 255 and is dropped; the root registers.
    ASSERT_TRUE(Step());
    EXPECT_GT(selection.icmp.sent, 0u);
    EXPECT_FALSE(selection.SelectLines("Selection loop: host: 127_0_0_1").empty())
        << ::testing::PrintToString(selection.relaySelect);
    EXPECT_FALSE(selection.SelectLogged("Finished (selected nearby relay)."));
    EXPECT_TRUE(selection.SelectLogged("Finished (selected root)."));
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    // The host selector writes through the relay-selection log and yields to the budget.
    EXPECT_FALSE(selection.SelectLines("RelaySelectLog: ").empty());
    EXPECT_GT(selection.budgetBalances, 0);
}

class AffiliatedSelectionTest : public SelectionPassTest,
                                public ::testing::WithParamInterface<const char*> {};

// The group's service name goes through the content exchange encoding: under either locale.
TEST_P(AffiliatedSelectionTest, AffiliatedGroupFindsItsOwnRelays) {
    Testing::ScopedLocale pin(GetParam());
    ASSERT_TRUE(pin.Active()) << GetParam();
    RegistrationOptionValues().boolean[27] = true;
    RegistrationOptionValues().strings[34] = "Other;Grp";
    WriteStoredRelayList("grp");
    GatewayOnLoopback();
    pass().StartSelection(false, SiteInfo(), DataFolder());
    // The first group has no relay in the list.
    EXPECT_FALSE(Step());
    EXPECT_EQ(pass().Affiliation(), "grp");
    ASSERT_TRUE(Step()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Finished (selected nearby relay)."));
}

INSTANTIATE_TEST_SUITE_P(Locales, AffiliatedSelectionTest, ::testing::Values("C", "C.UTF-8"));

TEST_F(SelectionPassTest, CandidateListsAtDetailThreeHundred) {
    selection.detail = 300;
    RegistrationOptionValues().boolean[27] = true;
    RegistrationOptionValues().strings[34] = "none;*";
    WriteStoredRelayList();
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_TRUE(selection.SelectLogged("Empty host list. Possible name resolution problem."));
    EXPECT_FALSE(Step());
    EXPECT_TRUE(selection.SelectLogged("Seeking unaffiliated relay."));
    EXPECT_TRUE(selection.SelectLogged("  host: 127_0_0_1. priority:1 weight:0"))
        << ::testing::PrintToString(selection.relaySelect);
    // Below 300 no candidate lists.
    selection.relaySelect.clear();
    selection.detail = 299;
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_FALSE(selection.SelectLogged("Empty host list. Possible name resolution problem."));
}

TEST_F(SelectionPassTest, MalformedRelayListMovesToFailover) {
    RegistrationOptionValues().boolean[27] = true;
    WriteStoredRelayList();
    // Cut inside the SRV record, and plain garbage.
    const std::string path = folder.Child("Relays.dat");
    const std::string whole = Testing::ReadWholeFile(path);
    for (const std::string& bad : {whole.substr(0, 40), std::string("not a dns reply")}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        pass().StartSelection(false, SiteInfo(), DataFolder());
        EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Failover) << bad.size();
    }
    ASSERT_TRUE(Step());
    EXPECT_TRUE(selection.SelectLogged("Finished (selected root)."));
    // The file is left as it was.
    EXPECT_EQ(Testing::ReadWholeFile(path), "not a dns reply");
}

TEST_F(SelectionPassTest, SocketErrorAtSetUpMovesToFailover) {
    RegistrationOptionValues().boolean[27] = true;
    selection.icmp.allowed = false;
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Failover);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(selection.SelectLogged("Finished (selected root)."));
    EXPECT_TRUE(selection.SelectLines("InnerRelaySelector PRIMARY").empty());
}

TEST_F(SelectionPassTest, ManualPassWalksTheLadder) {
    FakeOptionValues& values = RegistrationOptionValues();
    values.strings[13] = "http://127.0.0.1:1";  // primary: nothing listens
    values.strings[17] = "127.0.0.2;127.0.0.1"; // manual list: the second is the relay
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_TRUE(selection.SelectLogged("Initializing manual selection."));
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Primary);
    EXPECT_FALSE(Step());
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Secondary);
    // The secondary is not set: skipped within the call, the manual list's first item fails.
    EXPECT_FALSE(Step());
    EXPECT_TRUE(selection.SelectLogged(
        "InnerRelaySelector SECONDARY skipped: missing __RelayServer2 option setting"));
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Manual);
    ASSERT_TRUE(Step()) << ::testing::PrintToString(selection.relaySelect);
    EXPECT_TRUE(selection.SelectLogged("Finished (manual select)."));
}

TEST_F(SelectionPassTest, SkipMessagesNeedDetailFour) {
    selection.detail = 3;
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_TRUE(Step());
    EXPECT_TRUE(selection.SelectLines("InnerRelaySelector PRIMARY skipped").empty());
    EXPECT_TRUE(selection.SelectLogged("InnerRelaySelector FAILOVER skipped: failover address "
                                       "list empty."));
}

TEST_F(SelectionPassTest, QuarantineSkipsSilentlyAndUsesTheAddressLists) {
    FakeOptionValues& values = RegistrationOptionValues();
    values.strings[13] = "http://127.0.0.1:1";
    values.strings[17] = "127.0.0.2";
    values.strings[21] = "127.0.0.3"; // the ordinary failover list is not used
    values.strings[22] = "127.0.0.1"; // the quarantine-mode list
    options().SetIsQuarantined(true);
    pass().StartSelection(false, SiteInfo(), DataFolder());
    ASSERT_TRUE(Step()) << ::testing::PrintToString(selection.relaySelect);
    for (const char* stage : {"PRIMARY", "SECONDARY", "MANUAL"})
        EXPECT_TRUE(selection.SelectLines(std::string("InnerRelaySelector ") + stage).empty())
            << stage;
    EXPECT_TRUE(selection.SelectLogged("Finished (selected failover)."));
}

TEST_F(SelectionPassTest, RefusingRelayIsNotRetriedThroughOtherRoutes) {
    ConfigureProxy("127.0.0.1", 1, 2); // direct first, then a proxy where nothing listens
    RegistrationOptionValues().strings[13] = "http://127.0.0.1:" + std::to_string(relay_->Port());
    relay_->Set("status", "relayrejectclient");
    pass().StartSelection(false, SiteInfo(), DataFolder());
    const std::size_t before = Registrations(*relay_).size();
    EXPECT_FALSE(Step());
    EXPECT_EQ(Registrations(*relay_).size(), before + 1);
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Secondary);
}

TEST_F(SelectionPassTest, UnreachableRelayIsTriedThroughEveryRoute) {
    ConfigureProxy("127.0.0.1", 1, 2);
    RegistrationOptionValues().strings[13] = "http://127.0.0.1:1";
    pass().StartSelection(false, SiteInfo(), DataFolder());
    EXPECT_FALSE(Step());
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Primary);
    EXPECT_EQ(ProxyList().current, 1u);
    EXPECT_FALSE(Step());
    EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Secondary);
}

TEST_F(SelectionPassTest, AllowRetryKeepsTheSameRelay) {
    RegistrationOptionValues().strings[13] = "http://127.0.0.1:1";
    pass().StartSelection(false, SiteInfo(), DataFolder());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Step(true));
        EXPECT_EQ(pass().CurrentStage(), InnerRelaySelector::Primary);
    }
}

TEST_F(SelectionPassTest, SixAddressChangesRestartFiveTimes) {
    RegistrationOptionValues().boolean[38] = true; // DelayOnIPChange
    pass().StartSelection(false, SiteInfo(), DataFolder());
    int restarts = 0;
    for (std::uint8_t change = 1; change <= 6; ++change) {
        machine.addresses = {IPAddressUnified(192, 0, 2, static_cast<std::uint8_t>(10 + change))};
        selection.now = selection.now + TimeInterval::Second() * 61;
        try {
            pass().CheckForIPChanged();
        } catch (const ResetRelaySelection&) {
            ++restarts;
        }
    }
    EXPECT_EQ(restarts, 5);
    // Counted again after a clear.
    InnerRelaySelector::ClearIPResetCount();
    machine.addresses = {IPAddressUnified(192, 0, 2, 99)};
    selection.now = selection.now + TimeInterval::Second() * 61;
    EXPECT_THROW(pass().CheckForIPChanged(), ResetRelaySelection);
    // Off: changes are not looked at.
    RegistrationOptionValues().boolean[38] = false;
    machine.addresses = {IPAddressUnified(192, 0, 2, 100)};
    selection.now = selection.now + TimeInterval::Second() * 61;
    EXPECT_NO_THROW(pass().CheckForIPChanged());
}

TEST_F(SelectionPassTest, NotStartedThrows) {
    EXPECT_THROW(Step(), RelaySelectorNotStarted);
}

} // namespace

namespace {

// Whether this machine's relay took registrations recently: the modification time of its
// registration list against the age setting.
class RecentRelayTest : public ConfigFilesFixture {
protected:
    void SetUp() override {
        list = folder.Child("registrations.list");
        Replace(paths.relay, "[Software\\Tarnel\\Morvane\\ClientRegister]\n"
                             "RegistrationList Location = " +
                                 list + "\n");
        Replace(paths.client, "");
        Replace(list, "x");
    }
    void Age(std::int64_t seconds) {
        std::filesystem::last_write_time(list, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(seconds));
    }
    void AgeSetting(const char* text) {
        ASSERT_TRUE(ZELClientSettingStore().SetString(
            U8("_Quennet_ClientRegister_IsDescendantExpirationAge"), StdToUTF8Ref(text)));
    }
    std::string list;
};

TEST_F(RecentRelayTest, AgeOfTheRegistrationList) {
    // Without the setting: three days.
    Age(2 * 86400);
    EXPECT_TRUE(IsRecentRelay());
    Age(4 * 86400);
    EXPECT_FALSE(IsRecentRelay());
    // A setting below an hour counts as an hour.
    AgeSetting("60");
    Age(1800);
    EXPECT_TRUE(IsRecentRelay());
    Age(7200);
    EXPECT_FALSE(IsRecentRelay());
    AgeSetting("10000");
    EXPECT_TRUE(IsRecentRelay());
    // Text that is not a number is the hour.
    AgeSetting("soon");
    EXPECT_FALSE(IsRecentRelay());
    Age(60);
    EXPECT_TRUE(IsRecentRelay());
}

TEST_F(RecentRelayTest, NoListNoRecentRelay) {
    std::filesystem::remove(list);
    EXPECT_FALSE(IsRecentRelay());
    Replace(paths.relay, "");
    EXPECT_FALSE(IsRecentRelay());
}

} // namespace
