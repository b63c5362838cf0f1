// The distribution and download check of an action over its notation and the real download
// manager (the delay drawn and written, the wait while the downloads are pending, the job asked
// for with its hash mode), the prefetch of an action's script from its content file (type, site,
// origin, transcoding, unreadable files, the published origin during the check) and of a group's
// sub-actions with its resume point, and the agent transform of a content file.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/tests/DownloadWorld.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using PrefetchWorld = ManagerTesting::DownloadWorld;

constexpr BooleanOptionId cFastHashVerifyOption = 77;
const TimeInterval cSecond(1'000'000);

// ---- The distribution and download check ----

class DistributionCheckWorld : public PrefetchWorld {
protected:
    bool Check(std::uint32_t period, bool prefetch = false) {
        NotationReference notation(List()[index]);
        return ProcessDistributionPeriodAndDownloads(period, data, notation, {8, 0}, item, prefetch,
                                                     false);
    }
};

TEST_F(DistributionCheckWorld, APeriodDrawsTheDelayOnceTheFilesAreOnTheRelayThenAsksForTheJob) {
    services.available = true;
    EXPECT_FALSE(Check(10));
    EXPECT_EQ(distribution.draws, 1);
    EXPECT_EQ(StateOf(index).m_distributionTime, distribution.now + cSecond * 600);
    EXPECT_FALSE(data.constrained);
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) Action temporal distribution - delay "
                              "for 600 seconds."),
              std::string::npos)
        << AgentLog();
    EXPECT_TRUE(phase.calls.empty());

    // Before its time: 208, and the downloads are not asked.
    distribution.now += cSecond * 599;
    services.asked.clear();
    EXPECT_FALSE(Check(10));
    EXPECT_EQ(data.constraintCode, 208u);
    EXPECT_TRUE(services.asked.empty());

    // Its time has come: the job is asked for and comes back in progress.
    distribution.now += cSecond;
    data.constrained = false;
    data.constraintCode = 0;
    EXPECT_FALSE(Check(10));
    EXPECT_EQ(distribution.draws, 1);
    EXPECT_NE(AgentLog().find("(action:8) Distributed - DownloadsAvailable"), std::string::npos);
    EXPECT_EQ(phase.calls, (std::vector<std::string>{
                               "settings", "request", "announce:8",
                               "debug:8:Download url: 'http://files.example/Content1.txt'"}));
    EXPECT_EQ(data.constraintCode, 209u);
    EXPECT_EQ(phase.requestHashMode, 0);
    EXPECT_FALSE(PendingList::InList(8));
    // The size still to fetch is the largest the action has had.
    EXPECT_EQ(StateOf(index).m_largestDownloadSize, 3u);
}

TEST_F(DistributionCheckWorld, ABusyJobSlotListsTheActionWithTheDownloadsItStillNeeds) {
    services.available = true;
    phase.requested = DownloadManager::NoJobSlot;
    EXPECT_FALSE(Check(0));
    EXPECT_EQ(data.constraintCode, 209u);
    EXPECT_EQ(phase.calls.back(), "pending:8:3600:0");
    EXPECT_EQ(phase.pendingItems, 1u);
    // The cached condition watches the busy job.
    EXPECT_TRUE(item->constraint.useRecordedStatus);
    EXPECT_EQ(item->constraint.lastDownloadStatus, DownloadManager::NoJobSlot);
}

TEST_F(DistributionCheckWorld, ADrawOfZeroStillWaitsOneMoreEvaluation) {
    distribution.random = 0;
    data.script = "wait true\n";
    EXPECT_FALSE(Check(10));
    EXPECT_EQ(StateOf(index).m_distributionTime, distribution.now);
    EXPECT_NE(AgentLog().find("delay for 0 seconds."), std::string::npos);
    EXPECT_TRUE(Check(10));
    EXPECT_NE(AgentLog().find("(action:8) Distributed - time has arrived"), std::string::npos);
}

TEST_F(DistributionCheckWorld, DownloadsStillPendingWhenTheTimeComesStartTheDistributionAgain) {
    StateOf(index).m_distributionTime = distribution.now - cSecond;
    EXPECT_FALSE(Check(10));
    EXPECT_EQ(StateOf(index).m_distributionTime, Instant());
    EXPECT_TRUE(data.constrained);
    EXPECT_EQ(data.constraintCode, 208u);
    EXPECT_EQ(item->constraint.reason, 208u);
    EXPECT_EQ(distribution.draws, 0);
}

TEST_F(DistributionCheckWorld, TheHashModeFollowsAnAcceptedOfferOrFastHashVerification) {
    struct Case {
        const char* name;
        bool userInitiated;
        bool acceptedOffer;
        bool fastHash;
        bool prefetch;
        std::int32_t hashMode;
    };
    for (const Case& c :
         {Case{"plain", false, false, false, false, 0},
          Case{"accepted offer", true, true, false, false, 1},
          Case{"user initiated, not an accepted offer", true, false, true, false, 0},
          Case{"fast hash", false, false, true, false, 2},
          Case{"fast hash while pre-caching", false, false, true, true, 0}}) {
        ASSERT_TRUE(OptionCache::The().SetValueBoolean(cFastHashVerifyOption, c.fastHash));
        item->userInitiated = c.userInitiated;
        MessageLocation& location = List()[index];
        location.PatchFlags(c.acceptedOffer ? location.Flags() | MessageFlag::offer
                                            : location.Flags() & ~MessageFlag::offer);
        if (c.acceptedOffer)
            StateOf(index).m_actionFlags |= 0x100;
        else
            StateOf(index).m_actionFlags &= ~0x100;
        item->syntaxCheckPending = true;
        services.available = true;
        phase.calls.clear();
        phase.requestHashMode = -1;
        Check(0, c.prefetch);
        EXPECT_EQ(phase.requestHashMode, c.hashMode) << c.name;
        EXPECT_EQ(phase.requestPrefetch, c.prefetch) << c.name;
    }
    OptionCache::The().SetValueBoolean(cFastHashVerifyOption, false);
    EXPECT_NE(AgentLog().find("The CPU usage will be increased because "
                              "_ZELClient_Download_FastHashVerify is enabled"),
              std::string::npos)
        << AgentLog();
}

TEST_F(DistributionCheckWorld, AWaitForRoomOnTheRelayChecksTheScriptAgain) {
    item->syntaxCheckPending = false;
    item->hasDownloads = false;
    item->constraint.lastDownloadStatus = DownloadManager::RelayNoSpace;
    item->constraint.reason = 209;
    data.script = "wait true\n";
    EXPECT_TRUE(Check(0));
    // The check ran: the script, read afresh, has no downloads.
    EXPECT_FALSE(item->syntaxCheckPending);
    EXPECT_TRUE(ReportManager::The().IsReportPending());
    ReportManager::ResetForTest();
    // Waiting for that very reason (247) is left alone.
    item->syntaxCheckPending = false;
    item->constraint.lastDownloadStatus = DownloadManager::RelayNoSpace;
    item->constraint.reason = 247;
    EXPECT_TRUE(Check(0));
    EXPECT_FALSE(ReportManager::The().IsReportPending());
}

// ---- The prefetch of an action's script ----

class ActionPrefetchWorld : public PrefetchWorld {
protected:
    // Writes the content file: some leading bytes, then the action part's header lines and the
    // script; `body` is the part, `data.bodyBegin` the script's offset in it.
    void WriteScript(const std::string& script) {
        const std::string lead = "lead bytes\r\n";
        const std::string headers = "content-type: application/x-dravin-windows-shell\r\n\r\n";
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary)
            << lead << headers << script;
        body = {lead.size(), lead.size() + headers.size() + script.size()};
        data.bodyBegin = headers.size();
        data.contentContext = "31";
    }
    bool Prefetch(RelevantActionItem* with) {
        return ProcessDownloadPrefetch(index, List()[index], data, with, body, 0, false, false);
    }

    Range<std::uint64_t> body;
};

TEST_F(ActionPrefetchWorld, AScriptOfAnotherTypePassesWithoutAnyCheck) {
    data.contentType = MIMEType::Lookup(MIMEMajorType::application, ConstData("x-sh"));
    data.site = nullptr;
    data.contentContext = "12a";
    EXPECT_TRUE(Prefetch(item));
    EXPECT_FALSE(data.constrained);
}

TEST_F(ActionPrefetchWorld, NoSiteOrAnOriginThatIsNotANumberLeavesThePendingList) {
    struct Case {
        bool site;
        const char* origin;
        std::uint8_t code;
    };
    for (const Case& c : {Case{false, "31", 202}, Case{true, "12a", 201}, Case{true, "", 201}}) {
        WriteScript(ManagerTesting::cPrefetchScript);
        PendingList::Add(8, PendingList::Now(), TimeInterval(60'000'000), {RelevantDownloadItem{}},
                         DownloadManager::Downloading);
        ActionData other = data;
        if (!c.site) other.site = nullptr;
        other.contentContext = c.origin;
        EXPECT_FALSE(
            ProcessDownloadPrefetch(index, List()[index], other, item, body, 0, false, false))
            << c.origin;
        EXPECT_TRUE(other.constrained);
        EXPECT_EQ(other.constraintCode, c.code) << c.origin;
        EXPECT_FALSE(PendingList::InList(8)) << c.origin;
    }
    EXPECT_TRUE(services.verified.empty());
}

TEST_F(ActionPrefetchWorld, TheScriptIsReadAndCheckedWithItsOriginPublished) {
    WriteScript(ManagerTesting::cPrefetchScript);
    services.available = true;
    phase.requested = DownloadManager::Available;
    std::uint64_t originDuringCheck = 0;
    services.onPrime = [&] { originDuringCheck = OriginDravinID::Current(); };
    const std::uint64_t before = OriginDravinID::Current();
    data.siteName.clear();
    EXPECT_TRUE(Prefetch(item));
    EXPECT_EQ(data.siteName, "actionsite");
    EXPECT_EQ(data.script, ManagerTesting::cPrefetchScript);
    EXPECT_EQ(data.originId, 31u);
    EXPECT_EQ(originDuringCheck, 31u);
    EXPECT_EQ(OriginDravinID::Current(), before);
    EXPECT_NE(AgentLog().find("(action:8) JobReady - ok to start"), std::string::npos);
}

TEST_F(ActionPrefetchWorld, AnEmptyScriptRangePassesWithoutReadingTheFile) {
    body = {40, 40};
    data.bodyBegin = 0;
    data.contentContext = "31";
    data.script = "as it was";
    EXPECT_TRUE(Prefetch(item));
    EXPECT_EQ(data.script, "as it was");
    EXPECT_TRUE(services.verified.empty());
}

TEST_F(ActionPrefetchWorld, BytesNotInTheContentSetAreCode237) {
    WriteScript("wait \xff\xfe\n");
    EXPECT_FALSE(Prefetch(item));
    EXPECT_TRUE(data.constrained);
    EXPECT_EQ(data.constraintCode, 237u);
    EXPECT_EQ(item->constraint.reason, 237u);
    EXPECT_NE(AgentLog().find("(action:8) Action bytes did not transcode to UTF8."),
              std::string::npos);
}

TEST_F(ActionPrefetchWorld, AContentFileThatCannotBeReadIsAMessageFileError) {
    WriteScript(ManagerTesting::cPrefetchScript);
    body.second += 100;
    EXPECT_THROW(Prefetch(item), MessageFileError);
    EXPECT_NE(AgentLog().find("MFE: Turning ... into MessageFileError in ProcessDownloadPrefetch"),
              std::string::npos)
        << AgentLog();
}

TEST_F(ActionPrefetchWorld, TheAgentTransformIsLookedUpOnceAndAMissingEntryFailsToDecrypt) {
    try {
        GetAgentTransform(*item, List()[index]);
        ADD_FAILURE() << "no file list, yet a transform";
    } catch (const ActionParameterDecryptionFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Action Parameter Decryption Failure.");
    }
    // A failed lookup is not repeated: the item keeps the plain transform.
    EXPECT_TRUE(item->agentTransformLoaded);
    EXPECT_EQ(GetAgentTransform(*item, List()[index]).Type(), STDFileTransform::plain);
}

TEST_F(ActionPrefetchWorld, TheAgentTransformIsTheContentFilesEntryInItsSiteFileList) {
    const std::string list =
        UTF8ToStd(StoragePath::SiteFileList(file->Location().Parent()).PathRef());
    std::ofstream(list, std::ios::binary)
        << "Content-Type: multipart/x-directory2; boundary=\"ENTRY\"\n\n"
           "--ENTRY\n\nURL: http://relay/other\nNAME: other\nTYPE: FILE\n"
           "MODIFIED: Tue, 01 Jan 2002 00:00:00 +0000\n\n"
           "--ENTRY\n\nURL: http://relay/actions\nNAME: actions\nTYPE: FILE\n"
           "MODIFIED: Tue, 01 Jan 2002 00:00:00 +0000\nagent-sha1: "
        << ManagerTesting::cContentSha1 << "\nagent-size: 9\nagent-transform: AAE=\n\n--ENTRY--\n";
    EXPECT_EQ(GetAgentTransform(*item, List()[index]).Type(), STDFileTransform::compressed);
    EXPECT_TRUE(item->agentTransformLoaded);
    // Looked up once: a list that changes later is not read again for the item.
    std::ofstream(list, std::ios::binary) << "not a file list";
    EXPECT_EQ(GetAgentTransform(*item, List()[index]).Type(), STDFileTransform::compressed);
}

// ---- The prefetch of a group's sub-actions ----

// One action message whose action part is a script with the site and origin given.
std::string SubAction(const std::string& site, const std::string& origin,
                      const std::string& script) {
    return "Subject: Member\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n"
           "site-context: " +
           site + "\r\ndravin-context: " + origin +
           "\r\ncontent-type: application/x-dravin-windows-shell\r\n\r\n" + script +
           "\r\n--b1--\r\n";
}

class GroupPrefetchWorld : public PrefetchWorld {
protected:
    void SetUp() override {
        PrefetchWorld::SetUp();
        const std::string url = UTF8ToStd(site->SiteLocatorText());
        leader = AddGroupFile(20, 21,
                              {SubAction(url, "21", "wait true"),
                               SubAction(url, "22", ManagerTesting::cPrefetchScript),
                               SubAction(url, "23", "wait true")});
        group = &Listed(leader);
    }
    bool Walk(std::uint32_t& next) {
        ActionData shared;
        return ProcessGroupDownloadPrefetch(leader, next, List()[leader], group, shared, 0, false,
                                            false);
    }
    std::uint8_t CodeOf(std::uint32_t member) { return StateOf(leader + 1 + member).m_statusCode; }

    std::uint32_t leader = 0;
    RelevantActionItem* group = nullptr;
};

TEST_F(GroupPrefetchWorld, AWalkStopsAtASubActionThatWaitsAndResumesThere) {
    std::uint32_t next = 0;
    EXPECT_FALSE(Walk(next));
    EXPECT_EQ(next, leader + 3);
    EXPECT_EQ(group->groupPrefetchResumePoint, 1u);
    // The first passed and waits on its group; the second waits for its downloads.
    EXPECT_EQ(CodeOf(0), 8u);
    EXPECT_EQ(CodeOf(1), 209u);

    // Its files arrive: the walk goes on from the second, reaches the end and, having started in
    // the middle, answers false once.
    services.available = true;
    phase.requested = DownloadManager::Available;
    EXPECT_FALSE(Walk(next));
    EXPECT_EQ(next, leader + 4);
    EXPECT_EQ(group->groupPrefetchResumePoint, 0u);
    EXPECT_EQ(CodeOf(1), 8u);
    EXPECT_EQ(CodeOf(2), 8u);
    // Each sub-action that passed is offered to the peer cache.
    EXPECT_EQ(
        std::count(downloads.calls.begin(), downloads.calls.end(), "add-list:actionsite:22:1:0"),
        1);
    // The next walk starts from the first and passes.
    EXPECT_TRUE(Walk(next));
}

TEST_F(GroupPrefetchWorld, APreCachePassNotesTheSubActionsItHandedOnAndLogsRemovedFiles) {
    services.available = true;
    phase.requested = DownloadManager::Available;
    const std::string folder =
        UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/__Download/actionsite/21";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/removed") << "Content1.txt\n";
    group->groupPrefetchResumePoint = 1;
    std::uint32_t next = 0;
    ActionData shared;
    // Started in the middle, a pass that may go on when the disk is limited still answers true.
    EXPECT_TRUE(
        ProcessGroupDownloadPrefetch(leader, next, List()[leader], group, shared, 0, true, true));
    // Only the sub-action with downloads was handed on.
    EXPECT_EQ(group->preCachedSubActionIds, std::list<std::uint64_t>{22});
    EXPECT_EQ(phase.requestPrefetch, true);
    // Registered with the peer cache as copies, the pre-cached files staying in place.
    EXPECT_NE(
        std::find(downloads.calls.begin(), downloads.calls.end(), "add-list:actionsite:22:1:1"),
        downloads.calls.end());
    EXPECT_NE(AgentLog().find("(group:20,action21) Removed pre-cached files due to setting."),
              std::string::npos)
        << AgentLog();
    EXPECT_FALSE(std::filesystem::exists(folder + "/removed"));
    // A second pass notes each sub-action once.
    group->groupPrefetchResumePoint = 1;
    EXPECT_TRUE(
        ProcessGroupDownloadPrefetch(leader, next, List()[leader], group, shared, 0, true, true));
    EXPECT_EQ(group->preCachedSubActionIds, std::list<std::uint64_t>{22});
}

TEST_F(GroupPrefetchWorld, SubActionsThatAreNotRelevantAreSkipped) {
    List()[leader + 2].PatchFlags(List()[leader + 2].Flags() & ~MessageFlag::relevant);
    std::uint32_t next = 0;
    EXPECT_TRUE(Walk(next));
    EXPECT_EQ(next, leader + 4);
    EXPECT_EQ(CodeOf(0), 8u);
    EXPECT_EQ(CodeOf(2), 8u);
    EXPECT_TRUE(services.asked.empty());
}

} // namespace
