// The action manager's action history: opened at start-up and purged to the apparent server date
// less the retention setting's days (the longest retentions keep everything), a damaged file
// replaced, a history that cannot be opened left out; the removal of advice indices reaching the
// offer manager; the questions about post-action commands, issue dates and groups answering none.
#include "agent/actions/ActionManager.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

constexpr std::int64_t cDay = 86400000000LL;

struct QuietLogger : ActionHistoryLogger {
    void Log(std::string_view) override {}
};

class ActionHistorySetUpTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        ForgetCheck();
        // The apparent server date: the local clock, without a clock shift.
        static FakeOptionValues options;
        OptionsManager::InstallOptionValues(options);
    }
    void TearDown() override { ForgetCheck(); }
    static void ForgetCheck() { *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false; }
    // The apparent server date comes from the registration manager.
    PluggedRegistrationDoubles registrationDoubles;

    void Retention(const std::string& days) {
        Replace(paths.client,
                ClientSettingsText({{"_ZELClient_ActionManager_HistoryKeepDays", days}}));
        SetConfigFileToReparse();
        ReparseConfigFile();
        OptionCache::The().MarkForReload();
    }
    FileLocation History() const { return FileLocation(StdToUTF8Ref(historyPath)); }
    // Actions issued the given numbers of days before now, ids 1, 2, ...
    void IssuedDaysAgo(const std::vector<std::int64_t>& days) {
        QuietLogger logger;
        ActionHistoryIO history(History(), logger);
        const std::int64_t now = Instant::Now().Microseconds();
        for (std::size_t i = 0; i < days.size(); ++i)
            history.CreatePerActionData(i + 1, "op", Instant(now - days[i] * cDay), "a", "s", "t",
                                        "", false, false, false, false, "");
        ForgetCheck();
    }
    std::vector<std::uint64_t> Kept(ActionManager& manager) const {
        std::vector<ActionHistoryItem> items;
        std::vector<std::uint64_t> ids;
        ActionHistoryIO* history = manager.GetActionHistory();
        if (history == nullptr) return ids;
        for (std::uint64_t id = 1; id <= 4; ++id) {
            ActionHistoryDetails details;
            if (history->ReadActionHistoryDetails(id, 1, details)) ids.push_back(id);
        }
        return ids;
    }

    const std::string historyPath = folder.Child("ActionHistory.db");
};

INSTANTIATE_TEST_SUITE_P(Locales, ActionHistorySetUpTest, ::testing::Values("C", "C.UTF-8"));

TEST_P(ActionHistorySetUpTest, StartUpPurgesWhatWasIssuedBeforeTheRetention) {
    const struct {
        const char* setting;
        std::vector<std::uint64_t> kept;
    } cases[] = {
        {nullptr, {2, 3}},
        {"10", {3}},
        {"0", {}},
        // Retentions whose microseconds overflow 64 bits keep everything.
        {"150000000", {1, 2, 3}},
        {"4294967295", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "default");
        std::remove(historyPath.c_str());
        IssuedDaysAgo({400, 300, 5});
        if (c.setting) Retention(c.setting);
        ActionManager manager;
        manager.InitializeActionHistory(History());
        ASSERT_NE(manager.GetActionHistory(), nullptr);
        EXPECT_EQ(Kept(manager), c.kept);
        if (c.setting) Retention("365");
    }
}

TEST_P(ActionHistorySetUpTest, ADamagedHistoryIsReplaced) {
    std::ofstream(historyPath) << std::string(3000, '~');
    ActionManager manager;
    manager.InitializeActionHistory(History());
    ASSERT_NE(manager.GetActionHistory(), nullptr);
    EXPECT_TRUE(Kept(manager).empty());
    std::ifstream backup(historyPath + ".bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), std::string(3000, '~'));
}

// A history that cannot be opened (its folder is missing: the move aside is retried for about
// ten seconds) leaves the manager without one.
TEST(ActionHistoryOpening, AHistoryThatCannotBeOpenedLeavesNone) {
    *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false;
    Testing::TemporaryFolder folder;
    ActionManager manager;
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(folder.Child("no/such/ActionHistory.db"))),
                              Instant::Now(), 365);
    EXPECT_EQ(manager.GetActionHistory(), nullptr);
    *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false;
}

struct RemovalRecorder : QuietOfferManagerServices {
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) override {
        removed.push_back(std::to_string(first) + "-" + std::to_string(end));
    }
    std::vector<std::string> removed;
};

TEST(ActionManagerOffers, RemovedIndicesReachTheOfferManager) {
    RemovalRecorder offers;
    OfferManagerServices::Install(&offers);
    InstallActionManagerServices();
    ActionManagerServices::Current().RemoveAdviceIndices(10, 15);
    ActionManager::The().RemoveAdviceIndices(3, 4);
    InstallQuietOfferManager();
    InstallQuietActionManager();
    EXPECT_THAT(offers.removed, ElementsAre("10-15", "3-4"));
}

// An action analysis result reaches the action history through the advice list's seam: the
// instance number grows by one while the action is not active, and stays while it is.
TEST_P(ActionHistorySetUpTest, AnalysisResultsReachTheHistoryThroughTheAdviceListsSeam) {
    IssuedDaysAgo({1});
    ActionManager manager;
    manager.InitializeActionHistory(History());
    ASSERT_NE(manager.GetActionHistory(), nullptr);
    ActionManager::Install(&manager);
    InstallActionManagerServices();
    const Instant now = Instant::Now();
    struct Case {
        std::uint16_t count;
        std::uint16_t activeCount;
        std::uint16_t recorded;
    };
    for (const Case& c : {Case{2, 0, 3}, Case{2, 1, 2}, Case{0, 0, 1}}) {
        SCOPED_TRACE(c.count * 10 + c.activeCount);
        ActionManagerServices::Current().UpdatePerActionInstantiationState(
            1, c.count, c.activeCount, now, 4, "Results line");
        std::vector<ActionHistoryItem> items;
        manager.GetActionHistory()->ReadActionHistoryItems(
            Instant(now.Microseconds() - cDay), Instant(now.Microseconds() + cDay), items);
        bool found = false;
        for (const ActionHistoryItem& item : items) {
            if (item.totalActiveCount != c.recorded) continue;
            found = true;
            EXPECT_EQ(item.activeCount, c.activeCount);
            EXPECT_EQ(item.state, "Results line");
        }
        EXPECT_TRUE(found);
    }
    InstallQuietActionManager();
    ActionManager::Install(nullptr);
    // Without an open history nothing is written and nothing fails.
    ActionManager closed;
    closed.UpdatePerActionInstantiationState(1, 1, 0, now, 0, "x");
}

// The start-up purge of pre-cached downloads: every entry goes with pre-caching off; with it on,
// only entries named by the id of a listed action stay. Plain files in the root stay.
TEST_P(ActionHistorySetUpTest, PreCachedDownloadsOfActionsNoLongerRelevantAreDeleted) {
    namespace fs = std::filesystem;
    StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Child("storage"))));
    const fs::path root =
        fs::path(UTF8ToStd(StoragePath::GetGlobalLocation().PathRef())) / "__Download";
    const struct {
        const char* setting;
        std::vector<std::string> kept;
    } cases[] = {
        {"0", {}},
        {"1", {"a/7", "b/7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        for (const char* entry : {"a/7", "a/8", "a/x7", "b/7/file", "b/07x"})
            fs::create_directories(root / entry);
        std::ofstream(root / "plain") << "stays";
        std::ofstream(root / "a" / "8" / "content") << "goes";
        // A plain file among the entries goes too; a link to a folder elsewhere is no folder of
        // the download root, and what it leads to stays.
        std::ofstream(root / "a" / "loose") << "goes";
        fs::create_directories(folder.Child("elsewhere"));
        std::ofstream(folder.Child("elsewhere/keep")) << "stays";
        fs::create_symlink(folder.Child("elsewhere"), root / "linked");
        Replace(paths.client,
                ClientSettingsText({{"_ZELClient_Download_PreCacheStageEnabled", c.setting}}));
        SetConfigFileToReparse();
        ReparseConfigFile();
        OptionCache::The().MarkForReload();

        ActionManager manager;
        QuietMessageFileOwner owner;
        MessageFile file(owner, FileLocation(U8("/nonexistent/Content1.txt")));
        MessageLocation listed(file, 0, MessageLocation::Range{0, 10}, 0,
                               InspectionFingerprint::Opaque(), 7);
        manager.AddRelevantAction(listed, 0, false);
        manager.PurgeNonRelevantPreCacheDownloads();

        std::vector<std::string> kept;
        for (const char* folderName : {"a", "b"})
            for (const auto& entry : fs::directory_iterator(root / folderName))
                kept.push_back(std::string(folderName) + "/" + entry.path().filename().string());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
        EXPECT_TRUE(fs::exists(root / "plain"));
        EXPECT_TRUE(fs::exists(folder.Child("elsewhere/keep")));
        fs::remove_all(root);
    }
}

TEST(ActionManagerOffers,
     PostActionCommandsAndIssueDatesComeFromTheActionAndAnUnknownGroupHasNone) {
    const ActionManager manager;
    ActionData action;
    action.postActionShutdown = "restart";
    bool hasDelay = false;
    std::uint32_t delay = 7;
    EXPECT_EQ(manager.IncludedRestartCommand(0, action, 0, hasDelay, delay), 28u);
    EXPECT_FALSE(hasDelay);
    EXPECT_EQ(delay, 7u);
    bool valid = false;
    EXPECT_EQ(manager.GetActionIssueDate(action, valid), Instant());
    EXPECT_FALSE(valid);
    std::uint32_t count = 5, restart = 9;
    std::string ids = "1,2";
    Instant issued(12);
    manager.GetSubActionIds(4, count, ids, restart, &issued);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, "");
    EXPECT_EQ(restart, 0u);
    EXPECT_EQ(issued, Instant(12));
}

} // namespace
