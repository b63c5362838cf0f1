// The download status of an action: scripts without downloads are ready at once, a listed action
// keeps waiting, the file's signature is checked once, a missing download path blocks the
// downloads, the size limit, and the job's status over the real download manager in the action's
// download folder (files in place, on the relay, failed, mismatched).
#include "agent/actions/manager/ActionDownloads.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/RecordingDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/tests/DownloadWorld.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/notation/Notation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/url/URLPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using DownloadStatusWorld = ManagerTesting::DownloadWorld;
using namespace ManagerTesting;

TEST_F(DownloadStatusWorld, AnActionWithoutDownloadsIsReadyAndItsSignatureIsNotChecked) {
    data.script = "// nothing to fetch\nwait true\n";
    EXPECT_TRUE(Status());
    EXPECT_TRUE(ready);
    EXPECT_FALSE(available);
    EXPECT_EQ(status, DownloadManager::ReadyForRequest);
    EXPECT_FALSE(item->syntaxCheckPending);
    EXPECT_FALSE(item->hasDownloads);
    EXPECT_TRUE(services.verified.empty());
    EXPECT_FALSE(data.constrained);
    // Nothing pending and no downloads: the next check does not even read the script.
    data.script = cPrefetchScript;
    EXPECT_TRUE(Status());
    EXPECT_TRUE(ready);
    EXPECT_TRUE(services.verified.empty());
}

TEST_F(DownloadStatusWorld, WithoutAnItemASiteOrAScriptTypeNothingIsAsked) {
    struct Case {
        const char* name;
        bool withItem;
        bool withSite;
        bool scriptType;
    };
    for (const Case& c : {Case{"no item", false, true, true}, Case{"no site", true, false, true},
                          Case{"another type", true, true, false}}) {
        ActionData other = data;
        if (!c.withSite) other.site = nullptr;
        if (!c.scriptType)
            other.contentType = MIMEType::Lookup(MIMEMajorType::application, ConstData("x-sh"));
        ready = false;
        EXPECT_TRUE(ActionDownloadStatus({8, 0}, other, c.withItem ? item : nullptr, ready,
                                         available, status, retryMinutes, 0, false))
            << c.name;
        EXPECT_TRUE(ready) << c.name;
        EXPECT_TRUE(item->syntaxCheckPending) << c.name;
    }
    EXPECT_TRUE(services.verified.empty());
}

TEST_F(DownloadStatusWorld, AnActionInThePendingListKeepsWaitingUnlessItsScriptIsToBeChecked) {
    PendingList::Add(8, PendingList::Now(), TimeInterval(60'000'000), {RelevantDownloadItem{}},
                     DownloadManager::Downloading);
    item->syntaxCheckPending = false;
    item->hasDownloads = true;
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_FALSE(available);
    EXPECT_EQ(status, DownloadManager::ReadyForRequest);
    EXPECT_TRUE(services.verified.empty());
    // A pending syntax check looks at the action afresh.
    item->syntaxCheckPending = true;
    EXPECT_TRUE(Status());
    EXPECT_EQ(services.verified, std::vector<std::uint32_t>{index});
}

TEST_F(DownloadStatusWorld, AFailedSignatureCheckFailsTheStatusWith222InTheActionState) {
    for (const bool throws : {false, true}) {
        item->signatureVerified = false;
        item->syntaxCheckPending = true;
        services.signatureGood = false;
        services.signatureThrows = throws;
        StateOf(index).m_activeLineNumber = 12;
        StateOf(index).m_actionFlags = ActionState::actionKind;
        EXPECT_FALSE(Status()) << throws;
        EXPECT_FALSE(item->signatureVerified);
        const ActionState& state = StateOf(index);
        EXPECT_EQ(state.m_statusCode, 222u);
        EXPECT_NE(state.m_actionFlags & ActionState::constrained, 0u);
        EXPECT_EQ(state.m_activeLineNumber, 0u);
        EXPECT_TRUE(ReportManager::The().IsReportPending());
        ReportManager::ResetForTest();
    }
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) action failed signature verification "
                              "for Downloads"),
              std::string::npos)
        << AgentLog();
}

TEST_F(DownloadStatusWorld, TheSignatureIsCheckedOnceForTheItem) {
    EXPECT_TRUE(Status());
    EXPECT_TRUE(Status());
    EXPECT_EQ(services.verified, std::vector<std::uint32_t>{index});
    EXPECT_TRUE(item->signatureVerified);
    EXPECT_NE(AgentLog().find("(action:8) Action signature verified for Downloads"),
              std::string::npos);
    // The script was read with the action's own parameter table.
    EXPECT_EQ(services.primedWith, &data.parameters);
    // The table lives with the action data: afterwards the context no longer reaches it.
    EXPECT_EQ(services.slots.parameters, nullptr);
}

TEST_F(DownloadStatusWorld, AnEmptyDownloadPathBlocksTheDownloadsWith209AndStillAnswersTrue) {
    OptionsManager::The().SetMirrorDownloadUrl(URLPath());
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_TRUE(data.constrained);
    EXPECT_EQ(data.constraintCode, 209u);
    EXPECT_TRUE(item->awaitingRegistration);
    EXPECT_TRUE(services.asked.empty());
}

TEST_F(DownloadStatusWorld, TheSizeLimitHoldsUnlessItIsTheDefaultOrThisIsThePreferredRelay) {
    struct Case {
        std::uint32_t limitMB;
        bool preferredRelay;
        bool limited;
    };
    for (const Case& c : {Case{0, false, true}, Case{0, true, false}, Case{1, false, false},
                          Case{4294967295u, false, false}}) {
        SetSizeLimitMB(c.limitMB);
        services.preferredRelay = c.preferredRelay;
        data.actualDownloadSize = 0;
        EXPECT_TRUE(Status()) << c.limitMB;
        EXPECT_EQ(status == DownloadManager::SizeLimitExceeded, c.limited) << c.limitMB;
        EXPECT_EQ(data.actualDownloadSize, c.limited ? 3u : 0u) << c.limitMB;
        // Over the limit the relay is not asked.
        EXPECT_EQ(services.asked.empty(), c.limited) << c.limitMB;
        services.asked.clear();
    }
}

TEST_F(DownloadStatusWorld, FilesOnTheRelayAreAvailableAndListedInTheItem) {
    services.available = true;
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_TRUE(available);
    EXPECT_EQ(status, DownloadManager::ReadyForRequest);
    EXPECT_EQ(services.asked, std::vector<std::uint64_t>{8});
    ASSERT_EQ(item->downloads.size(), 1u);
    EXPECT_EQ(item->downloads.front().hashValue, cContentSha1);
    EXPECT_EQ(data.actualDownloadSize, 3u);
    EXPECT_TRUE(fs::is_directory(JobFolder() + "/named"));
    EXPECT_EQ(fs::status(JobFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DownloadStatusWorld, NotOnTheRelayTheActionWaitsAndANoSpaceAnswerIsPassedOn) {
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_FALSE(available);
    EXPECT_EQ(status, DownloadManager::ReadyForRequest);
    PendingList::Add(8, PendingList::Now(), TimeInterval(60'000'000), item->downloads,
                     DownloadManager::RelayNoSpace);
    item->syntaxCheckPending = true;
    EXPECT_TRUE(Status());
    EXPECT_EQ(status, DownloadManager::RelayNoSpace);
}

TEST_F(DownloadStatusWorld, FilesInPlaceMakeTheActionReadyWithoutAskingTheRelay) {
    // The first check finds nothing and makes the action's folders; then the job brings the file.
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_EQ(services.asked.size(), 1u);
    JobDone(cContent);
    item->syntaxCheckPending = true;
    EXPECT_TRUE(Status());
    EXPECT_TRUE(ready);
    EXPECT_FALSE(available);
    EXPECT_EQ(status, DownloadManager::Available);
    EXPECT_EQ(services.asked.size(), 1u);
    std::ifstream placed(JobFolder() + "/named/Content1.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(placed), {}), cContent);
}

TEST_F(DownloadStatusWorld, AFailedJobFailsTheStatus) {
    fs::create_directories(JobFolder());
    std::ofstream(JobFolder() + "/" + DownloadManager::cError) << "gone";
    EXPECT_FALSE(Status());
    EXPECT_EQ(status, DownloadManager::Failed);
    EXPECT_FALSE(ready);
    EXPECT_TRUE(services.asked.empty());
}

// A finished job's file that reading the script finds wrong is a failed download, not a fault of
// the script: the status says so, the job folder goes, and the retry setting (on) decides.
TEST_F(DownloadStatusWorld, AWrongFileInTheActionsFolderIsAMismatchAndItsJobIsDeleted) {
    EXPECT_TRUE(Status());
    JobDone("xyz");
    item->syntaxCheckPending = true;
    EXPECT_TRUE(Status());
    EXPECT_EQ(status, DownloadManager::HashMismatch);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(fs::exists(JobFolder()));
    // Asked again, the action waits for a new download.
    item->syntaxCheckPending = true;
    EXPECT_TRUE(Status());
    EXPECT_FALSE(ready);
    EXPECT_EQ(item->downloads.size(), 1u);
}

} // namespace
