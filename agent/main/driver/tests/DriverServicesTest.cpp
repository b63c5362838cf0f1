// The driver's services: no process-table pass before the start-up allows them, the inspectors'
// system data, the hash algorithm lists from the masthead and the command-line log callback.
#include "agent/main/driver/DriverServices.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/ProcessTableBuild.h"

#include <gtest/gtest.h>

namespace {

int driverPasses = 0;

Instant CountingClock() {
    ++driverPasses;
    return Instant(1700000000LL * 1000000);
}

std::vector<std::string> Names(const HashAlgorithms& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i)
        names.push_back(EncodingCast<std::string>(list[i]));
    return names;
}

// The process-wide start flag is set once for the process: one test walks the whole sequence.
TEST(DriverServicesTest, NoProcessTablePassRunsBeforeTheStartUpAllowsThem) {
    SetProcessTableClock(CountingClock);
    ProcessTable& table = ProcessTable::TheProcessTable();
    UpdateClientProcessTable(false);
    UpdateClientProcessTable(false);
    EXPECT_EQ(driverPasses, 0);
    UpdateClientProcessTableFlag();
    EXPECT_FALSE(table.RefreshRequested());
    UpdateClientProcessTable(true);
    EXPECT_EQ(driverPasses, 1);
    UpdateClientProcessTable(false);
    EXPECT_EQ(driverPasses, 2);
    UpdateClientProcessTableFlag();
    EXPECT_TRUE(table.RefreshRequested());
    UpdateClientProcessTable(false);
    EXPECT_FALSE(table.RefreshRequested());
    SetProcessTableClock(nullptr);
}

// An action's client command waits for the loop with an empty text; the loop takes it once, and
// a later command replaces one not yet taken.
TEST(DriverServicesTest, AnActionsCommandWaitsForTheLoopOnce) {
    EXPECT_EQ(TakeActionCommand().type, ClientCommandID::NoCommand);
    SetActionCommand(ClientCommandID::ForceRefresh, 7, 8);
    SetActionCommand(ClientCommandID::GatherAction, 4294967295u, 3);
    const ControlCommand taken = TakeActionCommand();
    EXPECT_EQ(taken.type, ClientCommandID::GatherAction);
    EXPECT_EQ(taken.argument1, 4294967295u);
    EXPECT_EQ(taken.argument2, 3u);
    EXPECT_EQ(taken.argument3, 0u);
    EXPECT_TRUE(taken.text.empty());
    const ControlCommand again = TakeActionCommand();
    EXPECT_EQ(again.type, ClientCommandID::NoCommand);
    EXPECT_EQ(again.argument1, 0u);
}

TEST(DriverServicesTest, InspectorSystemDataNeedsSomewhereToGo) {
    EXPECT_FALSE(GetInspectorSystemData(nullptr));
}

TEST(DriverServicesTest, AMastheadWithoutListsInstallsTwoEmptyLists) {
    HashAlgorithms download, signature;
    download.push_back(U8("sha256"));
    signature.push_back(U8("sha1"));
    signature.push_back(U8("sha256"));
    UpdateAllowedHashAlgorithmsFromMasthead(download, signature);
    EXPECT_EQ(Names(AllowableHashAlgorithms::The().GetDownloadAlgorithms()),
              std::vector<std::string>{"sha256"});
    EXPECT_EQ(Names(AllowableHashAlgorithms::The().GetSignatureAlgorithms()),
              (std::vector<std::string>{"sha1", "sha256"}));
    UpdateAllowedHashAlgorithmsFromMasthead(HashAlgorithms(), HashAlgorithms());
    EXPECT_TRUE(AllowableHashAlgorithms::The().GetDownloadAlgorithms().empty());
    EXPECT_TRUE(AllowableHashAlgorithms::The().GetSignatureAlgorithms().empty());
    // The kept lists are installed again, both together.
    AllowableHashAlgorithms::The().SetAlgorithms(download, signature);
    UpdateAllowedHashAlgorithms();
    EXPECT_TRUE(AllowableHashAlgorithms::The().GetDownloadAlgorithms().empty());
    EXPECT_TRUE(AllowableHashAlgorithms::The().GetSignatureAlgorithms().empty());
}

TEST(DriverServicesTest, TheCommandLineLogCallbackPrintsALine) {
    testing::internal::CaptureStdout();
    CommandLineLogCallback("Registration succeeded 100%");
    CommandLineLogCallback("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Registration succeeded 100%\n\n");
}

} // namespace
