// The action data that inspectors read, over a small advice list: the offer codes, groups run as
// a whole or at a sub-action, the companion analysis of the action being evaluated, and the
// by-id lookup's memory and progress calls; and whether a listed action is runnable.
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/ActionManager.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/reports/analyses/ActionAnalyses.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr MessageFlags cAction = MessageFlag::complete | MessageFlag::leaf;
constexpr std::uint16_t cOfferAccepted = 0x100;

struct ActionSiteOwner : QuietMessageFileOwner {
    bool IsActionSite() const override { return true; }
};

// Notations that start as new ones with the given action flags; writes go nowhere.
struct FreshNotations : NotationFileDouble {
    explicit FreshNotations(std::uint16_t flags) : flags(flags) {}
    void New(Notation& notation, std::uint32_t) override { Read(notation, 0); }
    void Read(Notation& notation, std::uint32_t) override {
        notation.GetActionState().m_actionFlags = flags;
    }
    void Write(const Notation&, std::uint32_t) override {}
    std::uint16_t flags;
};

int gProgressCalls = 0;
void CountProgress() {
    ++gProgressCalls;
}

class ActionInspectorData : public testing::Test {
protected:
    void SetUp() override {
        NotationFile::SetFactory(
            [this](MessageFile&) { return std::make_unique<FreshNotations>(storedFlags); });
        file = std::make_unique<MessageFile>(
            site, FileLocation(StdToUTF8Ref(folder.WriteFile("Content1.txt", ""))));
        file->SetFileMissing(false);
        ActionManager::Install(&manager);
    }
    void TearDown() override {
        ActionManager::Install(nullptr);
        ContentAdviceList::ReleaseAll();
        file.reset();
        NotationFile::SetFactory({});
    }
    static ContentAdviceList& List() { return ContentAdviceList::TheAdviceList(); }
    std::uint32_t Add(MessageFlags flags, std::uint64_t id, MessageLocation::Range range = {0, 0},
                      std::uint32_t parent = ContentAdviceList::noIndex) {
        const std::uint32_t index = List().Count();
        if (index == 0) List().StartFile(*file);
        NewAdvice advice;
        advice.range = range;
        advice.id = id;
        List().AdviceStart(*file, index, parent == ContentAdviceList::noIndex ? index : parent,
                           advice);
        List().AdviceEnd(index, range.end, flags);
        return index;
    }
    // Changes the stored state of the entry.
    void State(std::uint32_t index, const std::function<void(ActionState&)>& change) {
        NotationReference notation(List()[index]);
        change(notation.SetMutable()->GetActionState());
    }
    InspectorActionData Copy(std::uint32_t index) {
        InspectorActionData data;
        NotationReference notation(List()[index]);
        manager.CopyInspectorActionData(data, notation, index);
        return data;
    }

    Testing::TemporaryFolder folder;
    std::uint16_t storedFlags = ActionState::constrained | ActionState::actionKind;
    ActionSiteOwner site;
    std::unique_ptr<MessageFile> file;
    ActionManager manager;
};

TEST_F(ActionInspectorData, AnUnacceptedOfferWithoutCodeTellsWhetherOffersShow) {
    const std::uint32_t offer = Add(cAction | MessageFlag::relevant | MessageFlag::offer, 7);
    EXPECT_EQ(Copy(offer).statusCode, 229);
    manager.SetCanDisplayOffers(false);
    EXPECT_EQ(Copy(offer).statusCode, 230);
    EXPECT_TRUE(Copy(offer).constrained);
    EXPECT_TRUE(Copy(offer).pending);
    EXPECT_EQ(Copy(offer).subActionNumber, 0xFFFFFFFF);
    State(offer, [](ActionState& s) { s.m_actionFlags |= cOfferAccepted; });
    EXPECT_EQ(Copy(offer).statusCode, 0);
    EXPECT_TRUE(Copy(offer).offerAccepted);
    // Not relevant: no offer code.
    const std::uint32_t quiet = Add(cAction | MessageFlag::offer, 8);
    EXPECT_EQ(Copy(quiet).statusCode, 0);
}

// A listed action marked runnable keeps the agent out of power save only while its state is not
// failed (action-state flag 0x0001); one that is not marked never does.
TEST_F(ActionInspectorData, ARunnableActionCountsWhileItsStateIsNotFailed) {
    const std::uint32_t first = Add(cAction | MessageFlag::relevant, 7);
    const std::uint32_t second = Add(cAction | MessageFlag::relevant, 8);
    RelevantActionList& listed = manager.RelevantActions();
    listed.AddRelevantAction(List()[first], first, false);
    listed.AddRelevantAction(List()[second], second, false);
    State(second, [](ActionState& s) { s.m_actionFlags &= ~ActionState::constrained; });
    EXPECT_FALSE(manager.HasRunnableAction());
    listed.FindRelevantActionInSet(first, 7).runnable = true;
    EXPECT_FALSE(manager.HasRunnableAction());
    State(first, [](ActionState& s) { s.m_actionFlags &= ~ActionState::constrained; });
    EXPECT_TRUE(manager.HasRunnableAction());
    listed.ClearRelevantActionList();
}

// A content file's digest holding a leader (range [0, 100)) with three sub-actions inside it, and
// one entry behind it.
class GroupData : public ActionInspectorData {
protected:
    void SetUp() override {
        ActionInspectorData::SetUp();
        const std::uint32_t digest = Add(MessageFlag::complete, 1, {0, 300});
        leader = Add(MessageFlag::complete | MessageFlag::multiActionGroup | MessageFlag::relevant,
                     10, {0, 100}, digest);
        // Only the second sub-action has been relevant.
        for (std::uint64_t id : {11, 12, 13})
            Add(cAction | MessageFlag::multiActionGroup | MessageFlag::relevant |
                    (id == 12 ? MessageFlag::beenRelevant : 0),
                id, {static_cast<std::uint32_t>(id * 5), static_cast<std::uint32_t>(id * 5 + 4)},
                leader);
        outside = Add(cAction, 14, {200, 210});
    }
    std::uint32_t leader = 0;
    std::uint32_t outside = 0;
};

TEST_F(GroupData, SubActionsAreTheActionLeavesInsideTheLeader) {
    EXPECT_EQ(manager.FindSubActionAdviceListIndex(leader, 0), leader + 1);
    EXPECT_EQ(manager.FindSubActionAdviceListIndex(leader, 2), leader + 3);
    // Beyond the members, and the entry outside the leader's range ends the walk.
    EXPECT_EQ(manager.FindSubActionAdviceListIndex(leader, 3), List().Count());
    EXPECT_EQ(manager.FindSubActionAdviceListIndex(leader, 9), List().Count());
}

TEST_F(GroupData, TheGroupContainsItsOwnSubActionsOnly) {
    EXPECT_TRUE(MAGContainsAction(leader, 12));
    EXPECT_FALSE(MAGContainsAction(leader, 14)) << "behind the leader's range";
    EXPECT_FALSE(MAGContainsAction(leader, 10)) << "the leader itself";
    EXPECT_FALSE(MAGContainsAction(leader + 1, 12)) << "a sub-action leads no group";
}

// The download manager keeps an action's transfer progress while this holds.
TEST_F(GroupData, AnActionIsActiveWhileItOrItsGroupIsListedAndRelevant) {
    const std::uint64_t ids[] = {10, 11, 12, 13, 14};
    for (const std::uint64_t id : ids)
        EXPECT_FALSE(manager.ActionOrParentIsActive(id)) << id << " before anything is listed";
    manager.RelevantActions().AddRelevantAction(List()[leader], leader, false);
    for (const std::uint64_t id : {10, 11, 12, 13})
        EXPECT_TRUE(manager.ActionOrParentIsActive(id)) << id << " the group or one of its own";
    EXPECT_FALSE(manager.ActionOrParentIsActive(14)) << "behind the leader's range";
    // Listed, but its message is not relevant.
    manager.RelevantActions().AddRelevantAction(List()[outside], outside, false);
    EXPECT_FALSE(manager.ActionOrParentIsActive(14));
    const std::uint32_t relevant = Add(cAction | MessageFlag::relevant, 15, {220, 230});
    EXPECT_FALSE(manager.ActionOrParentIsActive(15)) << "relevant but not listed";
    manager.RelevantActions().AddRelevantAction(List()[relevant], relevant, false);
    EXPECT_TRUE(manager.ActionOrParentIsActive(15));
}

TEST_F(ActionInspectorData, TheCompanionAnalysisWithinFourEntriesIsMarked) {
    const std::uint32_t action = Add(cAction, 12);
    for (std::uint64_t id : {30, 31, 32})
        Add(cAction, id);
    const std::uint32_t analysis = Add(cAction, 12 | cActionAnalysisBit);
    const std::uint32_t farAction = Add(cAction, 13);
    for (std::uint64_t id : {33, 34, 35, 36})
        Add(cAction, id);
    const std::uint32_t farAnalysis = Add(cAction, 13 | cActionAnalysisBit);
    MarkActionAnalysisForEvaluation(action, 12);
    EXPECT_TRUE(List()[analysis].HasFlag(MessageFlag::userNotify));
    MarkActionAnalysisForEvaluation(farAction, 13);
    EXPECT_FALSE(List()[farAnalysis].HasFlag(MessageFlag::userNotify));
    // Newer action content keeps its analyses elsewhere.
    const std::uint32_t newer = Add(cAction | MessageFlag::actionContent70, 14);
    const std::uint32_t newerAnalysis = Add(cAction, 14 | cActionAnalysisBit);
    MarkActionAnalysisForEvaluation(newer, 14);
    EXPECT_FALSE(List()[newerAnalysis].HasFlag(MessageFlag::userNotify));
}

TEST_F(GroupData, AGroupRunAsAWholeHasNoCurrentSubAction) {
    State(leader, [](ActionState& s) {
        s.m_lastActiveLineNumber = 0xFFFF;
        s.m_activeCount = 3;
        s.m_statusCode = 0;
    });
    const InspectorActionData data = Copy(leader);
    EXPECT_TRUE(data.groupLeader);
    EXPECT_TRUE(data.active);
    EXPECT_TRUE(data.constrained);
    EXPECT_EQ(data.statusCode, 0);
    EXPECT_EQ(data.subActionNumber, 0xFFFFFFFF);
    EXPECT_EQ(data.subActionId, 10u);
    EXPECT_EQ(data.activeCount, 2);
    EXPECT_FALSE(data.groupFailed);
    // Waiting for its restart, it keeps code 220.
    State(leader, [](ActionState& s) { s.m_statusCode = 220; });
    EXPECT_EQ(Copy(leader).statusCode, 220);
}

TEST_F(GroupData, AGroupAtItsSecondSubActionReportsThatSubAction) {
    State(leader, [](ActionState& s) { s.m_activeLineNumber = 2; });
    State(leader + 2, [](ActionState& s) {
        s.m_activeLineNumber = 5;
        s.m_lastActiveLineNumber = 4;
        s.m_actionFlags |= ActionState::pendingRestart;
    });
    const InspectorActionData data = Copy(leader);
    EXPECT_EQ(data.subActionNumber, 1u);
    EXPECT_EQ(data.subActionId, 12u);
    EXPECT_EQ(data.activeLineNumber, 5);
    EXPECT_EQ(data.lastActiveLineNumber, 4);
    EXPECT_TRUE(data.pendingRestart);
    EXPECT_FALSE(data.active);
    // The third sub-action has never been relevant: it is not the current one.
    State(leader, [](ActionState& s) { s.m_activeLineNumber = 3; });
    EXPECT_EQ(Copy(leader).subActionNumber, 0xFFFFFFFF);
    EXPECT_EQ(Copy(leader).subActionId, 10u);
}

TEST_F(ActionInspectorData, TheCompanionAnalysisReportsItsAction) {
    const std::uint32_t action = Add(cAction | MessageFlag::relevant, 12);
    const std::uint32_t analysis = Add(cAction, 12 | cActionAnalysisBit);
    InspectorActionData data;
    List().SetCurrentEvaluationIndex(List().Count());
    EXPECT_FALSE(manager.GetCurrentActionData(&data));
    List().SetCurrentEvaluationIndex(analysis);
    ASSERT_TRUE(manager.GetCurrentActionData(&data));
    EXPECT_EQ(data.id, 12u);
    EXPECT_EQ(data.index, action);
    EXPECT_FALSE(data.active);
    EXPECT_FALSE(manager.GetCurrentActionData(nullptr));
}

TEST_F(ActionInspectorData, ByIdTriesTheLastHitFirstAndReportsProgressEveryTwelfthCandidate) {
    for (std::uint64_t id = 1; id <= 36; ++id)
        Add(cAction, id);
    List().SetCurrentEvaluationIndex(List().Count());
    InspectorActionData data;
    gProgressCalls = 0;
    ASSERT_TRUE(manager.GetActionDataById(1, &data, CountProgress));
    EXPECT_EQ(data.index, 0u);
    EXPECT_EQ(gProgressCalls, 3);
    gProgressCalls = 0;
    ASSERT_TRUE(manager.GetActionDataById(1, &data, CountProgress));
    EXPECT_EQ(gProgressCalls, 0);
    // Searching starts below the current evaluation and then goes up.
    List().SetCurrentEvaluationIndex(10);
    ASSERT_TRUE(manager.GetActionDataById(30, &data, nullptr));
    EXPECT_EQ(data.index, 29u);
    EXPECT_FALSE(manager.GetActionDataById(98, &data, nullptr));
    EXPECT_FALSE(manager.GetActionDataById(1, nullptr, nullptr));
}

} // namespace
