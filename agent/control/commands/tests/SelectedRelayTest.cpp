// The selected relay kept across restarts, the preferred-relay test, connection events and the
// connected address.
#include "agent/control/commands/ControlCommands.h"
#include "agent/control/commands/tests/FakeControlCommandServices.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

namespace {

// Checks how ControlCommands saves, restores and clears the selected relay, and how it decides on
// preference, connection events and the connected address. The tests steer it through the maps and
// flags of the fake services and read back the counters and stored globals. The selected entry
// itself lives outside both objects and is reached through free functions, so the fixture empties
// it around each test. Restart tests build a second ControlCommands over the same stored globals.
const std::string cUrlA =
    "http://relay-a.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";
const std::string cUrlB =
    "http://relay-b.example:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";

// Fills the fields so that their raw bytes collide with the escape sign of the stored text: 0x25
// is "%" and decimal 37 is the same byte. The port 0x2580, for instance, consists of one "%" byte
// and one byte above the ASCII range. Distinct values per field also reveal two fields being
// swapped.
HostSelectorEntry AwkwardEntry() {
    HostSelectorEntry entry;
    // "%" and bytes at and above 0x80, in the name and in the binary fields around it.
    entry.hostName = "relais-\xc3\xa9t\xc3\xa9 %41%%\x80\xff";
    entry.validUntil = Instant::Jan_1_1970_GMT() + TimeInterval::Second() * 0x25FF80A5;
    entry.address = IPAddressUnified(0x2001, 0xdb8, 0x8025, 0, 0, 0, 0xff, 0x80);
    entry.port = 0x2580;
    entry.priority = 0xFF25;
    entry.weight = 37;
    entry.distanceLow = 3;
    entry.distanceHigh = 0x80;
    entry.competitionSize = 0x25252525;
    entry.competitionWeight = 0x80FF0025;
    entry.gateways[0] = IPAddressUnified(37, 128, 255, 1);
    entry.gateways[1] = IPAddressUnified(10, 0, 0, 37);
    entry.gateways[2] = IPAddressUnified(192, 168, 0x80, 0xFF);
    return entry;
}

struct SelectedRelayTest : ::testing::Test {
    // Declared before control, which is built with its address and is destroyed first.
    FakeControlCommandServices services;
    ControlCommands control{&services};

    // The selection is shared by the whole process, so one left by another test would otherwise
    // leak in; TearDown does the same for the tests that follow.
    void SetUp() override { SetSelectedHostSelectorEntry(HostSelectorEntry()); }
    void TearDown() override { SetSelectedHostSelectorEntry(HostSelectorEntry()); }

    // Stores a selection with the given distance range under the fake's own action site address,
    // so that a preference test sees a saved relay that belongs to the current site.
    void SaveNear(std::uint8_t low, std::uint8_t high) {
        HostSelectorEntry entry;
        entry.hostName = "near";
        entry.distanceLow = low;
        entry.distanceHigh = high;
        SetSelectedHostSelectorEntry(entry);
        control.SaveSelectedRelay(services.actionUrl);
    }
};

TEST_F(SelectedRelayTest, SavedForOneGatherUrlLoadsOnlyForIt) {
    const HostSelectorEntry saved = AwkwardEntry();
    SetSelectedHostSelectorEntry(saved);
    control.SaveSelectedRelay(cUrlA);
    const std::string& stored = services.globals.at("HostSelector");
    // The stored text may hold only letters, digits, space, hyphen and "%"; find_first_not_of
    // gives npos when no other character occurs.
    EXPECT_EQ(stored.find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -%"),
              std::string::npos);
    EXPECT_EQ(services.globals.at("GatherUrl"), cUrlA);

    HostSelectorEntry loaded;
    // The refused load for the other address comes first and uses the same entry, so the fields
    // compared below must come from the second load.
    EXPECT_FALSE(control.LoadSelectedRelay(loaded, cUrlB));
    ASSERT_TRUE(control.LoadSelectedRelay(loaded, cUrlA));
    EXPECT_EQ(loaded.hostName, saved.hostName);
    EXPECT_EQ(loaded.validUntil, saved.validUntil);
    EXPECT_EQ(loaded.address, saved.address);
    EXPECT_EQ(loaded.port, saved.port);
    EXPECT_EQ(loaded.priority, saved.priority);
    EXPECT_EQ(loaded.weight, saved.weight);
    EXPECT_EQ(loaded.distanceLow, saved.distanceLow);
    EXPECT_EQ(loaded.distanceHigh, saved.distanceHigh);
    EXPECT_EQ(loaded.competitionSize, saved.competitionSize);
    EXPECT_EQ(loaded.competitionWeight, saved.competitionWeight);
    for (std::uint32_t i = 0; i < HostSelectorEntry::gatewaySlots; ++i)
        EXPECT_EQ(loaded.gateways[i], saved.gateways[i]) << i;
}

TEST_F(SelectedRelayTest, AStoredValueCutShortGivesFalseAndAnEmptyEntry) {
    SetSelectedHostSelectorEntry(AwkwardEntry());
    control.SaveSelectedRelay(cUrlA);
    const std::string whole = services.globals.at("HostSelector");
    // The cuts leave nothing, five characters, half, and all but the last three, so a nearly whole
    // value must be refused too.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, whole.size() / 2, whole.size() - 3}) {
        services.globals["HostSelector"] = whole.substr(0, cut);
        // The entry starts out filled, so the checks below show that a failed load empties it and
        // does not just leave it alone. An empty entry has 255 in both distances.
        HostSelectorEntry loaded = AwkwardEntry();
        EXPECT_FALSE(control.LoadSelectedRelay(loaded, cUrlA)) << cut;
        EXPECT_TRUE(loaded.hostName.empty());
        EXPECT_EQ(loaded.distanceLow, 255);
        EXPECT_EQ(loaded.distanceHigh, 255);
    }
    // "zz" are not hex digits, and "%4" ends after one digit where an escape needs two.
    services.globals["HostSelector"] = "%zz%4";
    HostSelectorEntry loaded;
    EXPECT_FALSE(control.LoadSelectedRelay(loaded, cUrlA));
}

TEST_F(SelectedRelayTest, StartUpWithAnUnreadableSelectionGoesOnWithNone) {
    services.globals["HostSelector"] = "%00%00%00%09cut";
    // The address matches the one passed below, so the selection is refused for its content and
    // not for belonging to another site.
    services.globals["GatherUrl"] = cUrlA;
    control.InitLastRelaySelectTime("/var/opt/actionsite", cUrlA);
    EXPECT_TRUE(SelectedHostSelectorEntry().hostName.empty());
    EXPECT_EQ(SelectedHostSelectorEntry().distanceLow, 255);
}

TEST_F(SelectedRelayTest, StartUpRestoresTheSelectionAndItsTime) {
    SetSelectedHostSelectorEntry(AwkwardEntry());
    control.SaveSelectedRelay(cUrlA);
    SetSelectedHostSelectorEntry(HostSelectorEntry());
    struct Stored : FakeControlCommandServices {
        // The last selection seems to have happened at this very moment, so its age gives no cause
        // for a new one.
        std::optional<Instant> GetLastRelaySelectTime() override { return now; }
    } stored;
    // The copied globals play the part of the storage that outlives a restart.
    stored.globals = services.globals;
    ControlCommands restarted(&stored);
    EXPECT_FALSE(restarted.InitLastRelaySelectTime({}, cUrlA));
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, AwkwardEntry().hostName);
    // The second log line is the one checked; at() throws if fewer than two were written.
    EXPECT_EQ(stored.relaySelectLog.at(1),
              "Need Relay selection: false - Reason: No reason specified.");

    ControlCommands elsewhere(&services);
    // The same globals under another address make a selection due, and the entry restored by the
    // previous object is emptied as well.
    EXPECT_TRUE(elsewhere.InitLastRelaySelectTime({}, cUrlB));
    EXPECT_TRUE(SelectedHostSelectorEntry().hostName.empty());
}

TEST_F(SelectedRelayTest, ClearingMakesASelectionDue) {
    // Registering and selecting first bring the object to a state where no selection is due, so
    // the final true can only come from the clearing.
    control.Registered();
    control.RelaySelected(cUrlA);
    bool delay = false;
    EXPECT_FALSE(control.NeedToRelaySelect(delay));
    control.ClearSelectedRelay();
    // Clearing stores an empty text and keeps the key; at() would throw if the key were gone.
    EXPECT_EQ(services.globals.at("HostSelector"), "");
    HostSelectorEntry loaded;
    EXPECT_FALSE(control.LoadSelectedRelay(loaded, cUrlA));
    EXPECT_TRUE(control.NeedToRelaySelect(delay));
}

TEST_F(SelectedRelayTest, UnregisteredIsNeverPreferred) {
    // Being a local relay is enough once registered, as the last line shows, so the first answer
    // is false only because of the registration state.
    services.localRelay = true;
    control.RunUnregistered(true);
    EXPECT_FALSE(control.IsPreferredRelay());
    control.Registered();
    EXPECT_TRUE(control.IsPreferredRelay());
}

TEST_F(SelectedRelayTest, AffiliationItemsLookedAtAreLimited) {
    control.Registered();
    control.SetAffilliatedTo("group_a");
    services.seekList = " *;Group.A ";
    EXPECT_FALSE(control.IsPreferredRelay());
    // The list has two items, so a limit of 2 covers both and a limit of 0 covers neither. The
    // first check leaves the option unset and thus runs with the default that the code under test
    // passes in.
    services.numbers["_ZELClient_PreferredRelay_MaxAffiliationsToCheck"] = 2;
    EXPECT_TRUE(control.IsPreferredRelay());
    services.numbers["_ZELClient_PreferredRelay_MaxAffiliationsToCheck"] = 0;
    EXPECT_FALSE(control.IsPreferredRelay());
    services.seekList = ";group_a";
    EXPECT_FALSE(control.IsPreferredRelay());
    services.seekList = "";
    services.numbers["_ZELClient_PreferredRelay_MaxAffiliationsToCheck"] = 255;
    EXPECT_FALSE(control.IsPreferredRelay());
}

TEST_F(SelectedRelayTest, ManualRelayMatchingADownloadRelayIsPreferred) {
    control.Registered();
    services.automatic = false;
    // The two host names differ only in case, and the comparison must ignore that. The primary
    // host stays empty, so the match comes from the secondary one.
    services.baseHost = "Relay.Example";
    services.secondaryHost = "relay.example";
    EXPECT_TRUE(control.IsPreferredRelay());
    services.secondaryHost = "other.example";
    EXPECT_FALSE(control.IsPreferredRelay());
}

TEST_F(SelectedRelayTest, ANearSelectionIsPreferred) {
    control.Registered();
    SaveNear(0, 0);
    EXPECT_TRUE(control.IsPreferredRelay());
    // An upper distance of 1 is too far under the default hop limit but is accepted once the limit
    // is 2.
    SaveNear(0, 1);
    EXPECT_FALSE(control.IsPreferredRelay());
    services.numbers["_ZELClient_PreferredRelay_MaximumHopCount"] = 2;
    EXPECT_TRUE(control.IsPreferredRelay());
}

TEST_F(SelectedRelayTest, ReconnectionStartsOneBurstOfWork) {
    services.booleans["_ZELClient_Comm_EnableConnectionTriggers"] = true;
    control.Registered();
    services.booleans["_ZELClient_Comm_ConnectedToZELNetwork"] = false;
    EXPECT_FALSE(control.GetConnectedToZELNetwork(nullptr));
    // None of these counters can go below zero, so a sum of 0 proves that each is 0: losing the
    // connection starts no work.
    EXPECT_EQ(services.polls + services.gatherRetries + services.forcedReports +
                  services.downloadTriggers,
              0);
    services.booleans["_ZELClient_Comm_ConnectedToZELNetwork"] = true;
    EXPECT_TRUE(control.GetConnectedToZELNetwork(nullptr));
    // The second read finds the state unchanged, so the counters below must stay at 1: the work
    // follows the change from false to true and not the connected state itself.
    EXPECT_TRUE(control.GetConnectedToZELNetwork(nullptr));
    EXPECT_EQ(services.polls, 1);
    EXPECT_EQ(services.gatherRetries, 1);
    EXPECT_EQ(services.forcedReports, 1);
    EXPECT_EQ(services.downloadTriggers, 1);
    EXPECT_EQ(services.relayEvents, 1);
    EXPECT_FALSE(control.IsForceRegister());
}

TEST_F(SelectedRelayTest, ConnectionEventWhileUnregisteredForcesRegistration) {
    services.booleans["_ZELClient_Comm_EnableConnectionTriggers"] = true;
    control.RunUnregistered(true);
    // A loss has to come first, since the event is the change back to connected.
    control.SetConnectedToZELNetwork(false, nullptr);
    control.SetConnectedToZELNetwork(true, nullptr);
    EXPECT_TRUE(control.IsForceRegister());
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::ConnectionEvent);

    services.booleans["_ZELClient_Comm_EnableConnectionTriggers"] = false;
    ControlCommands quiet(&services);
    quiet.SetConnectedToZELNetwork(false, nullptr);
    quiet.SetConnectedToZELNetwork(true, nullptr);
    // Both objects report to the same services, so these counts are sums over the two.
    EXPECT_EQ(services.polls, 1);
    EXPECT_EQ(services.connectionEvents, 2);
}

TEST_F(SelectedRelayTest, AMappedAddressIsStoredAsIPv4) {
    control.SetConnectedAddress("::ffff:10.1.2.3");
    EXPECT_FALSE(control.GetConnectedAddress().isIPV6());
    EXPECT_EQ(control.GetConnectedAddress(), IPAddressUnified(10, 1, 2, 3));
    control.SetConnectedAddress("2001:db8::1");
    EXPECT_TRUE(control.GetConnectedAddress().isIPV6());
    // Unreadable text replaces the previous address with an invalid one; the IPv6 address set
    // above is not kept.
    control.SetConnectedAddress("not an address");
    EXPECT_FALSE(control.GetConnectedAddress().IsValid());
}

} // namespace
