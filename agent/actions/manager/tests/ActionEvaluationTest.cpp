// Whether an action may run now: the restart and login it waits for, its relevance and activation,
// its origin, site and body, the constraints of its group headers and a pending offer, the action
// locks and the locked-site rule, its user-interface flags and the distribution and download step
// it ends with; the verdict put back when an exception passes.
#include "agent/actions/manager/ActionEvaluation.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/notation/Notation.h"
#include "testing/ScopedLocale.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>

namespace ActionEvaluationTesting {

using namespace ManagerTesting;

// A guard whose clauses are the words "true" and "false".
class TrueFalseGuard : public ContentGuard {
public:
    void Start() override { clauses.emplace_back(); }
    void Receive(ConstData bytes) override {
        clauses.back().append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void ReceiveEnd() override {}
    void Reset() override { clauses.clear(); }
    void TestFingerprinted() override { result = Evaluate(); }
    void Test(const GuardResult&) override { result = Evaluate(); }
    const GuardResult& Result() const override { return result; }

private:
    GuardResult Evaluate() const {
        GuardResult evaluated{true, false, InspectionFingerprint::Opaque()};
        for (const std::string& clause : clauses)
            evaluated.relevant = evaluated.relevant && clause == "true";
        return evaluated;
    }
    std::vector<std::string> clauses;
    GuardResult result;
};

struct TrueFalseServices : BackgroundServices {
    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext*) override {
        return std::make_unique<TrueFalseGuard>();
    }
};

// The download side, recording what reaches it.
struct RecordingDownloads : EvaluationDownloadServices {
    struct Distribution {
        std::uint32_t period;
        std::uint64_t actionId;
        std::uint64_t origin;
        std::string script;
        bool prefetch;
        bool continueWhenDiskLimited;
    };
    bool ProcessDistributionPeriodAndDownloads(std::uint32_t period, ActionData& data,
                                               NotationReference&, const ActionLogID& id,
                                               RelevantActionItem*, bool prefetch,
                                               bool continueWhenDiskLimited) override {
        distributions.push_back({period, id.actionId, OriginDravinID::Current(), data.script,
                                 prefetch, continueWhenDiskLimited});
        if (fail) fail(data);
        return answer;
    }
    bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation&, ActionData&,
                                 RelevantActionItem*, Range<std::uint64_t>&, std::uint32_t,
                                 bool prefetch, bool) override {
        prefetches.push_back({index, prefetch});
        return prefetchAnswer;
    }
    bool ProcessGroupDownloadPrefetch(std::uint32_t groupIndex, std::uint32_t&,
                                      const MessageLocation&, RelevantActionItem*, ActionData&,
                                      std::uint32_t, bool, bool) override {
        groupPrefetches.push_back(groupIndex);
        return prefetchAnswer;
    }
    void DecryptSecureParameters(RelevantActionItem& item, const MessageLocation&,
                                 ActionParameterTable&) override {
        decrypted.push_back(item.actionId);
    }
    bool IsPeerClientActive() override { return peerActive; }
    void AddListToPeerCache(const std::string& siteName, std::uint64_t actionId,
                            const ActionData&) override {
        peerLists.push_back(siteName + ":" + std::to_string(actionId));
    }

    bool answer = true;
    bool prefetchAnswer = true;
    bool peerActive = false;
    std::function<void(ActionData&)> fail;
    std::vector<Distribution> distributions;
    std::vector<std::pair<std::uint32_t, bool>> prefetches;
    std::vector<std::uint32_t> groupPrefetches;
    std::vector<std::uint64_t> decrypted;
    std::vector<std::string> peerLists;
};

constexpr const char* cActionSite = "http://relay:52311/cgi-bin/actionsite";
constexpr const char* cOtherSite = "http://relay:52311/cgi-bin/site-a";
// _ZELClient_ActionManager_PresentOfferAfterAllConstraints.
constexpr BooleanOptionId cPresentOfferAfterAllConstraints = 32;

// The process's options manager lives over these values: bound before any test asks for it.
FakeOptionValues& AgentOptionValues() {
    static FakeOptionValues values;
    return values;
}

struct BoundOptions : ::testing::Environment {
    void SetUp() override {
        OptionsManager::InstallOptionValues(AgentOptionValues());
        OptionsManager::The();
    }
};
::testing::Environment* const boundOptions = ::testing::AddGlobalTestEnvironment(new BoundOptions);

// "__LockState": locked with no end, or unlocked.
void SetActionLock(bool locked) {
    constexpr StringOptionId cActionLockOption = 25;
    AgentOptionValues().strings[cActionLockOption] = locked ? "true" : "false";
}

// One action message: its own headers, the headers of its action part and its body.
struct ActionText {
    std::string relevance = "true";
    std::string messageType = "multipart/related";
    std::string partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                              cActionSite + "\r\ndravin-context: 12\r\n";
    std::string body = "wait /bin/true\r\n";
};

std::string FileWith(const ActionText& action) {
    return "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\nContent-Type: " +
           action.messageType +
           "; boundary=\"b1\"\r\nX-Dravin-Id: 8\r\nX-Relevant-When: " + action.relevance +
           "\r\n\r\n--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n" +
           action.partHeaders + "\r\n" + action.body + "--b1--\r\n--d--\r\n";
}

class ActionEvaluationTest : public ManagerWorld,
                             public ::testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam()));
        ManagerWorld::SetUp();
        BackgroundServices::Install(&services);
        ActionManager::Install(&manager);
        InstallEvaluationDownloads(&downloads);
        storedActionFlags = ActionState::constrained;
        // A site of content, not of actions.
        const SiteType content(false, 0, U8(""), U8(""), false);
        otherSite =
            Site::CreateSite(content, URL(StdToUTF8Ref(cOtherSite)), U8("site-a"), U8("a@b"));
        ASSERT_NE(otherSite, nullptr);
    }
    void TearDown() override {
        SetActionLock(false);
        OptionsManager::The().SetLockAvailableSites({});
        OptionCache::The().SetValueBoolean(cPresentOfferAfterAllConstraints, false);
        InstallEvaluationDownloads(nullptr);
        ActionManager::Install(nullptr);
        BackgroundServices::Install(nullptr);
        PendingList::Cleanup();
        PendingList::RemoveFromList(8);
        ManagerWorld::TearDown();
    }

    // Writes the action as the content file, reads it into the advice list and lists it as
    // relevant, waiting for downloads; returns its advice index.
    std::uint32_t Write(const ActionText& action, bool content70 = false) {
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary)
            << FileWith(action);
        // Each action is read into a fresh list.
        manager.RelevantActions().ClearRelevantActionList();
        if (List().Count() != 0) ContentAdviceList::ReleaseAll();
        EXPECT_TRUE(RereadThroughMerge(List(), *file, true));
        EXPECT_EQ(List().Count(), 2u);
        List()[0].SetRelevant(true, 0, 0);
        List()[1].SetRelevant(true, 1, 0);
        List()[1].SetActionContent70(content70);
        item = &Listed(1);
        PendingList::Add(8, Instant(), TimeInterval(), {RelevantDownloadItem{}},
                         DownloadManager::NoJobSlot);
        return 1;
    }
    bool Evaluate(ActionData& data, ActionGroupHeaderSet* headers = nullptr,
                  bool restartPhase = false, bool offerPending = false, bool prefetch = false) {
        return EvaluateActionState(1, List()[1], headers, data, restartPhase, item, offerPending,
                                   prefetch, true);
    }

    TrueFalseServices services;
    RecordingDownloads downloads;
    RelevantActionItem* item = nullptr;
    Site* otherSite = nullptr;
};

// A refusal: its code, whether the item records it, and whether the action stays in the
// download-pending list.
struct RefusalCase {
    const char* name;
    std::function<void(ActionText&)> change;
    std::uint16_t storedFlags;
    std::uint8_t code;
    bool recorded;
    const char* subject;
};

TEST_P(ActionEvaluationTest, EachRefusalLeavesItsCodeAndTheRecordItsCauseNeeds) {
    const std::string unknownSite = "http://relay:52311/cgi-bin/unknown";
    const RefusalCase cases[] = {
        // Not evaluated: the activation relevance would throw.
        {"restart pending",
         [](ActionText& a) { a.partHeaders += "activate-when: not a relevance ((\r\n"; },
         ActionState::constrained | ActionState::pendingRestart, 211, true, ""},
        {"login pending",
         [](ActionText& a) { a.partHeaders += "activate-when: not a relevance ((\r\n"; },
         ActionState::constrained | ActionState::pendingLogin, 212, true, ""},
        {"both pending: the restart first", [](ActionText&) {},
         ActionState::pendingRestart | ActionState::pendingLogin, 211, true, ""},
        {"origin not a number",
         [](ActionText& a) {
             a.partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                             cActionSite + "\r\ndravin-context: 12a\r\n";
         },
         0, 201, false, ""},
        {"unknown site",
         [&](ActionText& a) {
             a.partHeaders = "content-type: application/x-sh\r\nsite-context: " + unknownSite +
                             "\r\ndravin-context: 12\r\n";
         },
         0, 202, true, "http://relay:52311/cgi-bin/unknown"},
        {"empty body", [](ActionText& a) { a.body.clear(); }, 0, 204, false, ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ActionText action;
        c.change(action);
        storedActionFlags = c.storedFlags;
        Write(action);
        ActionData data;
        EXPECT_FALSE(Evaluate(data));
        EXPECT_TRUE(data.constrained);
        EXPECT_EQ(data.constraintCode, c.code);
        EXPECT_EQ(item->constraint.isSet, c.recorded);
        if (c.recorded) {
            EXPECT_EQ(item->constraint.reason, c.code);
            EXPECT_EQ(item->constraint.actionId, 8u);
            EXPECT_EQ(item->constraint.subject, c.subject);
        }
        EXPECT_FALSE(PendingList::InList(8));
        EXPECT_TRUE(downloads.distributions.empty());
    }
}

TEST_P(ActionEvaluationTest, AnActionThatMayGoOnEndsWithTheDistributionStepAndItsAnswer) {
    ActionText action;
    action.partHeaders += "action-distribution-period: 10\r\naction-ui-1: 1, 0 ,1\r\n";
    Write(action);
    const std::uint64_t before = OriginDravinID::Current();
    for (const bool answer : {true, false}) {
        downloads.answer = answer;
        ActionData data;
        data.constraintCode = 7;
        data.constrained = true;
        EXPECT_EQ(Evaluate(data), answer);
        // The verdict of an earlier evaluation is gone.
        EXPECT_EQ(data.constraintCode, 0u);
        EXPECT_FALSE(data.constrained);
        EXPECT_EQ(data.originId, 12u);
        EXPECT_EQ(data.site, site);
        EXPECT_EQ(data.siteName, "actionsite");
        EXPECT_TRUE(data.uiFlagsGiven);
        EXPECT_TRUE(data.uiFlag1);
        EXPECT_FALSE(data.uiFlag2);
        EXPECT_TRUE(data.uiFlag3);
    }
    ASSERT_EQ(downloads.distributions.size(), 2u);
    const RecordingDownloads::Distribution& seen = downloads.distributions[0];
    EXPECT_EQ(seen.period, 10u);
    EXPECT_EQ(seen.actionId, 8u);
    // The action's origin is current while its downloads are judged, and only then.
    EXPECT_EQ(seen.origin, 12u);
    EXPECT_EQ(OriginDravinID::Current(), before);
    EXPECT_EQ(seen.script, "wait /bin/true");
    EXPECT_FALSE(seen.prefetch);
    EXPECT_TRUE(seen.continueWhenDiskLimited);
    EXPECT_TRUE(PendingList::InList(8)) << "the download step decides about the pending list";
}

TEST_P(ActionEvaluationTest, AnActionThatIsNoLongerRelevantOrNoActionIsNotJudged) {
    ActionText irrelevant;
    irrelevant.relevance = "false";
    Write(irrelevant);
    ActionData data;
    EXPECT_FALSE(Evaluate(data));
    EXPECT_FALSE(List()[1].HasFlag(MessageFlag::relevant));
    EXPECT_FALSE(data.constrained);

    ActionText other;
    other.messageType = "multipart/mixed";
    Write(other);
    EXPECT_FALSE(Evaluate(data));
    EXPECT_FALSE(PendingList::InList(8));
    EXPECT_TRUE(downloads.distributions.empty());
}

TEST_P(ActionEvaluationTest, AFailedActivationIsRecordedWithItsRelevanceAndOrigin) {
    ActionText action;
    action.partHeaders += "activate-when: false\r\nactivate-when: 1 = 2\r\n";
    Write(action);
    ActionData data;
    EXPECT_FALSE(Evaluate(data));
    EXPECT_TRUE(data.constrained);
    // One step for each activation that does not hold.
    EXPECT_EQ(data.constraintCode, 2u);
    EXPECT_TRUE(item->constraint.activateWhen);
    EXPECT_EQ(item->constraint.reason, 2u);
    EXPECT_EQ(item->constraint.subject, cActionSite);
    EXPECT_EQ(item->constraint.relevance, "1 = 2");
    EXPECT_EQ(item->constraint.originId, 12u);
    EXPECT_FALSE(PendingList::InList(8));

    // A pending offer and the restart phase are not held by their activation.
    for (const bool offer : {true, false}) {
        ActionData again;
        EXPECT_TRUE(Evaluate(again, nullptr, !offer, offer)) << offer;
    }
    ActionText holds;
    holds.partHeaders += "activate-when: false\r\nactivate-when: 1 = 1\r\n";
    Write(holds);
    ActionData held;
    EXPECT_TRUE(Evaluate(held));
}

TEST_P(ActionEvaluationTest, UserInterfaceFlagsThatDoNotParseRefuseWithoutACode) {
    ActionText action;
    action.partHeaders += "action-ui-1: 1,x,1\r\n";
    Write(action);
    ActionData data;
    EXPECT_FALSE(Evaluate(data));
    EXPECT_FALSE(data.constrained);
    EXPECT_EQ(data.constraintCode, 0u);
    EXPECT_TRUE(data.uiFlag1);
    EXPECT_TRUE(downloads.distributions.empty());
}

TEST_P(ActionEvaluationTest, AnExceptionPutsTheVerdictBackAndTheActionLeavesThePendingList) {
    Write(ActionText{});
    downloads.fail = [](ActionData& data) {
        data.constrained = true;
        data.constraintCode = 209;
        throw DownloadJobFailed();
    };
    ActionData data;
    data.constraintCode = 5;
    data.constrained = false;
    EXPECT_THROW(Evaluate(data), DownloadJobFailed);
    EXPECT_EQ(data.constraintCode, 5u);
    EXPECT_FALSE(data.constrained);
    EXPECT_FALSE(PendingList::InList(8));
}

// The action locks and the locked-site rule, by the action's site and its "locking-exempt".
struct LockCase {
    bool agentLock;
    bool lockedSiteRule;
    bool actionSite;    // the action's site is the action site, else site-a
    bool siteIsLocked;  // site-a is among the locked sites
    const char* exempt; // null: no header
    std::uint8_t code;  // 0: may go on
};

TEST_P(ActionEvaluationTest, ActionLocksAndTheLockedSiteRuleFollowLockingExempt) {
    const LockCase cases[] = {
        {true, false, true, false, nullptr, 0},
        {true, false, true, false, "0", 203},
        {true, false, true, false, "1", 0},
        {true, false, false, false, nullptr, 203},
        {true, false, false, false, "1", 0},
        {true, false, false, false, "0", 203},
        {false, false, false, false, "0", 0},
        {false, true, false, false, "0", 245},
        {false, true, false, false, "1", 0},
        {false, true, false, false, nullptr, 0},
        // A locked site runs only action scripts whose commands are allowed there.
        {false, true, false, true, "1", 245},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "agent lock " << c.agentLock << ", rule "
                                        << c.lockedSiteRule << ", action site " << c.actionSite
                                        << ", exempt " << (c.exempt ? c.exempt : "none"));
        OptionsManager& options = OptionsManager::The();
        SetActionLock(c.agentLock);
        std::set<URL> locked;
        if (c.lockedSiteRule)
            locked.insert(URL(StdToUTF8Ref(c.siteIsLocked ? cOtherSite : "http://elsewhere/")));
        options.SetLockAvailableSites(locked);
        ActionText action;
        action.partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                             (c.actionSite ? cActionSite : cOtherSite) +
                             "\r\ndravin-context: 12\r\n";
        if (c.exempt != nullptr)
            action.partHeaders += std::string("locking-exempt: ") + c.exempt + "\r\n";
        Write(action);
        downloads.distributions.clear();
        ActionData data;
        EXPECT_EQ(Evaluate(data), c.code == 0);
        EXPECT_EQ(data.constrained, c.code != 0);
        EXPECT_EQ(data.constraintCode, c.code);
        EXPECT_EQ(downloads.distributions.size(), c.code == 0 ? 1u : 0u);
        if (c.code != 0) {
            EXPECT_EQ(item->constraint.reason, c.code);
            EXPECT_EQ(item->constraint.subject, c.actionSite ? cActionSite : cOtherSite);
            EXPECT_FALSE(PendingList::InList(8));
        }
    }
}

// The group headers of an action of kind 70.
ActionGroupHeaderSet GroupHeaders(const std::string& activation) {
    ActionGroupHeaderSet headers;
    headers.actionActivationConstraint = activation;
    headers.actionDistributionPeriod = 30;
    headers.actionUI1 = "0,1,0";
    headers.actionUIMessageTitle = "Title";
    headers.actionUIName = "Name";
    headers.actionActiveUserRequirement = "None";
    headers.postActionShutdown = "restart 300";
    headers.offerAnnounce = 1;
    headers.offerUICategory = "Category";
    headers.lockingExempt = "1";
    return headers;
}

TEST_P(ActionEvaluationTest, GroupHeadersGiveTheConstraintsAndTheValuesOfTheAction) {
    Write(ActionText{}, true);
    ActionGroupHeaderSet failing = GroupHeaders("false");
    ActionData refused;
    EXPECT_FALSE(Evaluate(refused, &failing));
    EXPECT_TRUE(refused.constrained);
    EXPECT_EQ(refused.constraintCode, 1u);
    EXPECT_TRUE(item->constraint.activateWhen);
    EXPECT_EQ(item->constraint.relevance, "false");
    EXPECT_EQ(item->constraint.originId, 12u);
    EXPECT_TRUE(downloads.distributions.empty());
    // A constraint refusal leaves the pending list to the download side.
    EXPECT_TRUE(PendingList::InList(8));

    ActionGroupHeaderSet holding = GroupHeaders("true");
    ActionData data;
    EXPECT_TRUE(Evaluate(data, &holding));
    EXPECT_FALSE(data.constrained);
    EXPECT_EQ(data.actionUI1, "0,1,0");
    EXPECT_FALSE(data.uiFlag1);
    EXPECT_TRUE(data.uiFlag2);
    EXPECT_EQ(data.actionUIMessageTitle, "Title");
    EXPECT_EQ(data.actionUIName, "Name");
    EXPECT_TRUE(data.noUserRequired);
    EXPECT_FALSE(data.userRequired);
    EXPECT_EQ(data.postActionShutdown, "restart 300");
    EXPECT_TRUE(data.offerAnnounce);
    EXPECT_EQ(data.offerUICategory, "Category");
    EXPECT_EQ(data.lockingExempt, "1");
    ASSERT_EQ(downloads.distributions.size(), 1u);
    EXPECT_EQ(downloads.distributions[0].period, 30u);

    // In the restart phase nothing is tested and the answer comes before the downloads.
    ActionData restart;
    EXPECT_TRUE(Evaluate(restart, &failing, true));
    EXPECT_EQ(downloads.distributions.size(), 1u);
}

TEST_P(ActionEvaluationTest, APendingOfferIsPresentedBeforeOrAfterItsConstraintsAsSet) {
    Write(ActionText{}, true);
    ActionGroupHeaderSet failing = GroupHeaders("false");
    ActionGroupHeaderSet holding = GroupHeaders("true");
    // Presented before its constraints hold: true with code 0, constrained.
    ActionData first;
    EXPECT_TRUE(Evaluate(first, &failing, false, true));
    EXPECT_TRUE(first.constrained);
    EXPECT_EQ(first.constraintCode, 0u);
    EXPECT_FALSE(first.uiFlag1);
    EXPECT_TRUE(first.uiFlag2);
    EXPECT_FALSE(item->constraint.isSet);

    ASSERT_TRUE(OptionCache::The().SetValueBoolean(cPresentOfferAfterAllConstraints, true));
    ActionData held;
    EXPECT_FALSE(Evaluate(held, &failing, false, true));
    EXPECT_EQ(held.constraintCode, 1u);
    EXPECT_TRUE(held.constrained);
    ActionData presented;
    EXPECT_TRUE(Evaluate(presented, &holding, false, true));
    EXPECT_TRUE(presented.constrained);
    EXPECT_EQ(presented.constraintCode, 0u);
    EXPECT_TRUE(downloads.distributions.empty()) << "an offer is not downloaded before it is taken";
}

TEST_P(ActionEvaluationTest, ThePrefetchPassAndThePeerCacheReachTheDownloadSide) {
    Write(ActionText{}, true);
    ActionGroupHeaderSet headers = GroupHeaders("true");
    downloads.prefetchAnswer = false;
    ActionData refused;
    EXPECT_FALSE(Evaluate(refused, &headers, false, false, true));
    ASSERT_EQ(downloads.prefetches.size(), 1u);
    EXPECT_TRUE(downloads.prefetches[0].second);
    EXPECT_TRUE(downloads.peerLists.empty());

    downloads.prefetchAnswer = true;
    ActionData prefetched;
    EXPECT_TRUE(Evaluate(prefetched, &headers, false, false, true));
    EXPECT_THAT(downloads.peerLists, ::testing::ElementsAre("actionsite:8"));
    // The prefetch pass is not the run: the run's own prefetch comes only with peers.
    downloads.prefetches.clear();
    ActionData run;
    EXPECT_TRUE(Evaluate(run, &headers));
    EXPECT_TRUE(downloads.prefetches.empty());
    downloads.peerActive = true;
    ActionData withPeers;
    EXPECT_TRUE(Evaluate(withPeers, &headers));
    ASSERT_EQ(downloads.prefetches.size(), 1u);
    EXPECT_FALSE(downloads.prefetches[0].second);
    EXPECT_EQ(downloads.peerLists.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionEvaluationTest, ::testing::Values("C", "C.UTF-8"));

} // namespace ActionEvaluationTesting
