// The two checks of one sub-action: its relevance evaluated afresh (a relevant action runs, one no
// longer relevant or an analysis is passed over, anything else is a syntax error and leaves the
// download-pending list) and the group's activation constraint tested with the sub-action as the
// origin, collecting the sub-actions passed over.
#include "agent/actions/manager/MultiActionGroups.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/manager/tests/WordGuard.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/main/GuardReceiverBase.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "testing/ScopedLocale.h"

#include <gmock/gmock.h>

namespace {

using namespace ManagerTesting;

// Checks ResampleRelevance and CheckUserConstraint, which decide whether a member of a group runs.
// The first test writes a digest of one group and four members to the advice file, each made by
// Member, rereads it through the merge and resamples the members one by one. The second needs no
// file: it hands the constraint check a guard that answers from a flag. Both checks report through
// their result and goOn: true with goOn false lets the member run, false with goOn true passes
// over it.
std::string Member(std::uint64_t id, const std::string& type, const std::string& headers) {
    return "--g\r\nContent-Type: " + type +
           "; boundary=\"b1\"\r\nX-Dravin-Id: " + std::to_string(id) + "\r\n" + headers +
           "\r\n--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n"
           "content-type: application/x-sh\r\n\r\nwait /bin/true\r\n--b1--\r\n";
}

class SubActionChecks : public ManagerWorld, public ::testing::WithParamInterface<const char*> {
    // A member rather than a local of SetUp, so it lasts through the test body; it is set before
    // ManagerWorld::SetUp, which then runs under it too.
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam()));
        ManagerWorld::SetUp();
        BackgroundServices::Install(&services);
    }
    void TearDown() override {
        // The installed services are a member of this fixture, so others must take their place
        // before it dies. The pending list is static and would carry ids 31 to 34 into the next
        // test.
        InstallQuietBackground();
        PendingList::Cleanup();
        ManagerWorld::TearDown();
    }
    WordServices services;
};

TEST_P(SubActionChecks, ARelevantActionRunsAndTheRestArePassedOverOrRefused) {
    const std::string text =
        "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n"
        "Content-Type: multipart/digest; boundary=\"g\"\r\nX-Action-Component-Type: Group "
        "Header\r\nX-Dravin-Id: 30\r\n\r\n" +
        Member(31, "multipart/related", "X-Relevant-When: true\r\n") +
        Member(32, "multipart/related", "X-Relevant-When: false\r\n") +
        Member(33, "application/x-tarnel-ridezevi-analysis", "") + Member(34, "text/plain", "") +
        "--g--\r\n--d--\r\n";
    std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary) << text;
    ASSERT_TRUE(RereadThroughMerge(List(), *file, true));
    // The outer digest is entry 0, the group header entry 1 and members 31 to 34 are entries 2 to
    // 5, the indexes used below.
    ASSERT_EQ(List().Count(), 6u);
    ASSERT_TRUE(List().IsSubAction(2));
    // The group is relevant: its members may be.
    List()[0].SetRelevant(true, 0, 0);
    List()[1].SetRelevant(true, 1, 0);
    // All four ids start out pending, so that InList shows afterwards which outcome dropped its
    // id: 33 and 34 go, 31 stays.
    for (std::uint64_t id : {31, 32, 33, 34})
        PendingList::Add(id, Instant(), TimeInterval(), {RelevantDownloadItem{}},
                         DownloadManager::NoJobSlot);

    bool goOn = false;
    EXPECT_TRUE(ResampleRelevance(List()[2], 2, 31, goOn));
    EXPECT_FALSE(goOn);
    EXPECT_TRUE(List()[2].HasFlag(MessageFlag::relevant));
    EXPECT_TRUE(PendingList::InList(31));

    EXPECT_FALSE(ResampleRelevance(List()[3], 3, 32, goOn));
    EXPECT_TRUE(goOn);
    EXPECT_FALSE(List()[3].HasFlag(MessageFlag::relevant));

    // The call before left goOn true; without the reset the check below would pass even if nothing
    // had set it.
    goOn = false;
    EXPECT_FALSE(ResampleRelevance(List()[4], 4, 33, goOn));
    EXPECT_TRUE(goOn);
    EXPECT_FALSE(PendingList::InList(33));

    goOn = false;
    try {
        ResampleRelevance(List()[5], 5, 34, goOn);
        ADD_FAILURE() << "no syntax error";
    } catch (const ActionSyntaxError& error) {
        EXPECT_STREQ(error.what(), "Non-specific syntax error.");
    }
    EXPECT_FALSE(goOn);
    EXPECT_FALSE(PendingList::InList(34));
}

INSTANTIATE_TEST_SUITE_P(Locales, SubActionChecks, ::testing::Values("C", "C.UTF-8"));

// Answers the relevance it is handed with `answer`, noting the origin content current meanwhile.
class OriginGuard : public GuardReceiverBase {
public:
    // Clears the text alone: origins grows over both calls of the test, first 501, then 501 and 0.
    void Reset() override { text.clear(); }
    void ReceiveUTF8(const UStringRef<UTF8>& relevance) override { text += UTF8ToStd(relevance); }
    void Test() override { origins.push_back(OriginDravinID::Current()); }
    // The checks under test evaluate plainly; the other ways to evaluate count alike.
    void TestFingerprinted() override { Test(); }
    void Test(const GuardResult&) override { Test(); }
    bool IsRelevant() const override { return answer; }
    bool answer = false;
    std::string text;
    std::vector<std::uint64_t> origins;
};

TEST(CheckUserConstraint, ASubActionFailingTheGroupsActivationIsPassedOverAndCollected) {
    ActionGroupHeaderSet headers;
    headers.actionActivationConstraint = "exists file \"marker\"";
    ActionData sub;
    // The id is text here and must come out as the number 501, both as the origin during the
    // evaluation and as the collected context.
    sub.contentContext = "501";
    sub.siteContext = "http://relay:52311/cgi-bin/site-a";
    OriginGuard guard;
    GroupActivationConstraint collected;
    bool goOn = false, skipped = false;
    const std::uint64_t before = OriginDravinID::Current();

    // The positions 14 and 10 give the collected offset: 14 - 10 = 4.
    EXPECT_FALSE(CheckUserConstraint(sub, headers, 14, 10, goOn, skipped, &collected, guard));
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(skipped);
    ASSERT_EQ(collected.Count(), 1u);
    EXPECT_EQ(collected.GetDravinContext(0), 501u);
    EXPECT_EQ(collected.GetSubActionOffset(0), 4u);
    EXPECT_EQ(collected.GetSiteContext(0), sub.siteContext);
    EXPECT_EQ(collected.GetRelevanceExpression(0), "exists file \"marker\"");
    EXPECT_THAT(guard.origins, ::testing::ElementsAre(501u));
    // The origin is set for the evaluation only and put back afterwards.
    EXPECT_EQ(OriginDravinID::Current(), before);

    // Not a number: no origin. A constraint that holds passes the sub-action.
    sub.contentContext = "12a";
    guard.answer = true;
    goOn = skipped = false;
    // "12a" must not be read as 12, hence origin 0. A null collector will do, since nothing is
    // passed over.
    EXPECT_TRUE(CheckUserConstraint(sub, headers, 15, 10, goOn, skipped, nullptr, guard));
    EXPECT_FALSE(goOn);
    EXPECT_FALSE(skipped);
    EXPECT_THAT(guard.origins, ::testing::ElementsAre(501u, 0u));
}

} // namespace
