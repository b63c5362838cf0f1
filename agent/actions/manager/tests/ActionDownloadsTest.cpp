// Action downloads on the manager's side: a hash mismatch in the action log and its retry
// setting, an action joining the download-pending list once, and the wait for a new size limit.
#include "agent/actions/manager/ActionDownloads.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ActionDownloadsWorld = ManagerTesting::ManagerWorld;

constexpr BooleanOptionId cRetryHashMismatch = 46;

// The mismatch carries two hashes added as pairs (aa11 for file 1, bb22 for file 3), and the log
// line lists the files first and then the hashes in the same order, so the pairs are matched by
// position. {8, 7} stands for action 8 in group 7.
TEST_F(ActionDownloadsWorld, AHashMismatchIsLoggedAndRetriedAsTheSettingSays) {
    DownloadHashMismatchErrorInfo mismatch;
    mismatch.AnotherBadHash("aa11", 1);
    mismatch.AnotherBadHash("bb22", 3);
    EXPECT_TRUE(HandleHashMismatch(mismatch, {8, 7}));
    EXPECT_NE(AgentLog().find("ActionLogMessage: (group:7,action8) Download attempt failed due to "
                              "hash mismatch. Calculated Hash for file 1, 3:aa11, bb22"),
              std::string::npos)
        << AgentLog();
    // ASSERT stops the test if the option can't be written, since the next check would then run
    // with retry still on. The cache outlives the test, so the value goes back to true at the end.
    ASSERT_TRUE(OptionCache::The().SetValueBoolean(cRetryHashMismatch, false));
    EXPECT_FALSE(HandleHashMismatch(mismatch, {8, 0}));
    OptionCache::The().SetValueBoolean(cRetryHashMismatch, true);
}

TEST_F(ActionDownloadsWorld, AnActionJoinsThePendingListOnce) {
    const std::list<RelevantDownloadItem> items{RelevantDownloadItem{}};
    manager.AddToDownloadPendingList(31, TimeInterval(60'000'000), items,
                                     DownloadManager::Downloading);
    EXPECT_TRUE(PendingList::InList(31));
    EXPECT_EQ(PendingList::GetStatus(31), DownloadManager::Downloading);
    // Already listed: the entry stays as it was.
    manager.AddToDownloadPendingList(31, TimeInterval(60'000'000), items,
                                     DownloadManager::NoJobSlot);
    EXPECT_EQ(PendingList::GetStatus(31), DownloadManager::Downloading);
    // The list is static, so entry 31 would otherwise still be there for later tests.
    PendingList::RemoveFromList(31);
}

TEST_F(ActionDownloadsWorld, AnActionOverTheSizeLimitWaitsForTheLimitToChange) {
    constexpr NumericOptionId cSizeLimitMB = 56;
    // Ties the number 56 to the option's name, so a renumbering stops the test here instead of
    // comparing with another option below.
    ASSERT_EQ(UTF8ToStd(OptionCache::The().GetValueNumericName(cSizeLimitMB)),
              "_ZELClient_Download_SizeLimitMB");
    ActionData data;
    data.constraintCode = 241;
    TestConstraint test;
    // The constraint starts with other values, so the checks below prove that the old subject and
    // relevance are replaced. The relevance has to end empty, as the wait is for a setting and not
    // for an expression.
    test.SetConstraint(5, 9, "old", "false");
    SetupChangeSettingConstraint(test, 32, data);
    EXPECT_TRUE(test.isSet);
    EXPECT_EQ(test.actionId, 32u);
    EXPECT_EQ(test.reason, 241u);
    EXPECT_EQ(test.subject, std::to_string(OptionCache::The().GetValueNumeric(cSizeLimitMB)));
    EXPECT_EQ(test.relevance, "");
}

} // namespace
