// Whether an action may run now: the restart and login it waits for, its relevance and activation,
// its origin, site and body, the constraints of its group headers and a pending offer, the action
// locks and the locked-site rule, its user-interface flags and the distribution and download step
// it ends with; the verdict put back when an exception passes.
#include "agent/actions/manager/ActionEvaluation.h"

#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/manager/tests/WordGuard.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/notation/Notation.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "testing/ScopedLocale.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>

namespace ActionEvaluationTesting {

using namespace ManagerTesting;

// The download side, recording what reaches it.
struct RecordingDownloads : EvaluationDownloadServices {
    // Holds copies of what the step saw at the moment of the call. The caller may change the
    // action data or the current origin afterwards, so both have to be captured inside the call.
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
        // The record is made before the hook runs, so a call whose hook throws or changes the data
        // is still counted, with the script as it was on entry.
        distributions.push_back({period, id.actionId, OriginDravinID::Current(), data.script,
                                 prefetch, continueWhenDiskLimited});
        // An empty std::function tests false, so by default nothing happens here. A hook can write
        // a verdict into the data and return, as for a held group member, or throw, as for a
        // failed download job.
        if (fail) fail(data);
        return answer;
    }
    bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation&, ActionData&,
                                 RelevantActionItem*, Range<std::uint64_t>&, std::uint32_t,
                                 bool prefetch, bool) override {
        // Keeps the prefetch flag beside the index, because the flag is what tells the prefetch
        // pass (true) from the prefetch a normal run makes when peers are active (false).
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
        // Only the action's id is noted and the table is left alone, so the tests learn that
        // decryption was asked for, not what it yields.
        decrypted.push_back(item.actionId);
    }
    bool IsPeerClientActive() override { return peerActive; }
    void AddListToPeerCache(const std::string& siteName, std::uint64_t actionId,
                            const ActionData&) override {
        // Joins both values into one text, such as "actionsite:8", so that a single comparison
        // checks the site and the action.
        peerLists.push_back(siteName + ":" + std::to_string(actionId));
    }

    bool answer = true;
    bool prefetchAnswer = true;
    bool peerActive = false;
    // Empty unless a test sets it. It stays set for the rest of that test, so later evaluations in
    // the same test run it too.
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
    // A function-local static is built on first use, so it exists whenever the environment below
    // or a test asks for it, whatever the order of static initialisation.
    static FakeOptionValues values;
    return values;
}

struct BoundOptions : ::testing::Environment {
    void SetUp() override {
        // The values have to be installed before the first call of The() on the next line, which
        // brings the manager into being. Google Test runs a global environment's SetUp before the
        // first test.
        OptionsManager::InstallOptionValues(AgentOptionValues());
        OptionsManager::The();
    }
};
::testing::Environment* const boundOptions = ::testing::AddGlobalTestEnvironment(new BoundOptions);

// "__LockState": locked with no end, or unlocked.
void SetActionLock(bool locked) {
    constexpr StringOptionId cActionLockOption = 25;
    // Writes straight into the fake values beneath the options manager. They last as long as the
    // process, so a test that locks relies on TearDown to unlock.
    AgentOptionValues().strings[cActionLockOption] = locked ? "true" : "false";
}

// One action message: its own headers, the headers of its action part and its body.
struct ActionText {
    std::string relevance = "true";
    std::string messageType = "multipart/related";
    // The header block ends with a line end, so a test can append another header line with += as
    // long as that line ends with CRLF too. Origin 12 is the value that later checks look for.
    std::string partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                              cActionSite + "\r\ndravin-context: 12\r\n";
    std::string body = "wait /bin/true\r\n";
    // Parts before the action part.
    std::string description;
};

std::string FileWith(const ActionText& action) {
    // Builds a digest whose one message, always with id 8, is a multipart with the action part
    // last. The empty line that ends the part's headers is added here, and the body is followed
    // directly by the closing boundary, so a body that isn't empty has to end with its own CRLF.
    return "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\nContent-Type: " +
           action.messageType +
           "; boundary=\"b1\"\r\nX-Dravin-Id: 8\r\nX-Relevant-When: " + action.relevance +
           "\r\n\r\n" + action.description +
           "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n" +
           action.partHeaders + "\r\n" + action.body + "--b1--\r\n--d--\r\n";
}

// Runs each test once for each locale named at the instantiation and puts the evaluation between a
// real advice list and recorded download services. A test normally calls Write, then Evaluate, and
// then looks at the action data, the listed item, the pending list and the recorder.
class ActionEvaluationTest : public ManagerWorld,
                             public ::testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a locale that can't be set shows up as
        // a failure here and not as odd results later.
        ASSERT_TRUE(locale_.Use(GetParam()));
        ManagerWorld::SetUp();
        BackgroundServices::Install(&services);
        ActionManager::Install(&manager);
        InstallEvaluationDownloads(&downloads);
        // The flags have to be set before Write reads the action in. A test that wants a pending
        // restart or login overrides them first, and this default keeps the other tests free of
        // both.
        storedActionFlags = ActionState::constrained;
        // A site of content, not of actions.
        const SiteType content(false, 0, U8(""), U8(""), false);
        // A second site that exists but isn't the action site. The lock cases need it because an
        // action without a "locking-exempt" header is treated differently there.
        otherSite =
            Site::CreateSite(content, URL(StdToUTF8Ref(cOtherSite)), U8("site-a"), U8("a@b"));
        ASSERT_NE(otherSite, nullptr);
    }
    void TearDown() override {
        // The lock, the locked sites and the option live in objects that outlast the fixture, so
        // each is put back by hand. Without this the next test would start locked or with offers
        // held back.
        SetActionLock(false);
        OptionsManager::The().SetLockAvailableSites({});
        OptionCache::The().SetValueBoolean(cPresentOfferAfterAllConstraints, false);
        InstallEvaluationDownloads(nullptr);
        ActionManager::Install(nullptr);
        // The services installed in SetUp are members of this fixture and die with it, so others
        // take their place before that happens.
        InstallQuietBackground();
        PendingList::Cleanup();
        PendingList::RemoveFromList(8);
        ManagerWorld::TearDown();
    }

    // Writes the action as the content file, reads it into the advice list and lists it as
    // relevant, waiting for downloads; returns its advice index.
    std::uint32_t Write(const ActionText& action, bool content70 = false) {
        // The stream is a temporary and is closed at the end of this statement. That puts the
        // whole text on disk before RereadThroughMerge reads the file a few lines further on.
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary)
            << FileWith(action);
        // Each action is read into a fresh list.
        manager.RelevantActions().ClearRelevantActionList();
        if (List().Count() != 0) ContentAdviceList::ReleaseAll();
        EXPECT_TRUE(RereadThroughMerge(List(), *file, true));
        // The action is expected at index 1, behind one other entry. Evaluate and the tests use
        // that index directly, so a different count would mean that they judge the wrong entry.
        EXPECT_EQ(List().Count(), 2u);
        // Both entries are marked relevant by hand. The evaluation still tests the action's own
        // relevance again, which is how an action written with "false" loses the flag later.
        List()[0].SetRelevant(true, 0, 0);
        List()[1].SetRelevant(true, 1, 0);
        // Marks the action as one of kind 70. The tests that pass a set of group headers to
        // Evaluate write their action this way.
        List()[1].SetActionContent70(content70);
        // Points into the relevant list, which the next Write clears. A test that writes twice has
        // to read what it needs from the item before the second call.
        item = &Listed(1);
        // The action is put on the list beforehand, so that a later look at InList(8) shows
        // whether the evaluation took it off or left it there.
        PendingList::Add(8, Instant(), TimeInterval(), {RelevantDownloadItem{}},
                         DownloadManager::NoJobSlot);
        return 1;
    }
    bool Evaluate(ActionData& data, ActionGroupHeaderSet* headers = nullptr,
                  bool restartPhase = false, bool offerPending = false, bool prefetch = false) {
        // Evaluates the entry at index 1 with the listed item, so refusals can be recorded there.
        // Without group headers the values come from the action part's own headers.
        return EvaluateActionState(1, List()[1], headers, data, restartPhase, item, offerPending,
                                   prefetch, true);
    }

    WordServices services;
    RecordingDownloads downloads;
    RelevantActionItem* item = nullptr;
    Site* otherSite = nullptr;
};

// A refusal: its code, whether the item records it, and whether the action stays in the
// download-pending list.
struct RefusalCase {
    const char* name;
    std::function<void(ActionText&)> change;
    // Goes into storedActionFlags ahead of Write and so stands for what was known about the action
    // before this evaluation.
    std::uint16_t storedFlags;
    std::uint8_t code;
    bool recorded;
    const char* subject;
};

// Each case spoils one thing in an action that could otherwise run. The bad origin (201) and the
// empty body (204) give a code but leave the item's constraint unset, while the pending restart or
// login and the unknown site are recorded there as well.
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
             // Replaces the whole header block, because the default one already has an origin.
             // "12a" begins with digits, so this also proves that a number with trailing text
             // isn't taken as 12.
             a.partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                             cActionSite + "\r\ndravin-context: 12a\r\n";
         },
         0, 201, false, ""},
        {"unknown site",
         [&](ActionText& a) {
             // No site was created for this address, so the lookup finds none. The address itself
             // becomes the recorded subject, which is the one case here with a subject that isn't
             // empty.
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
        // Has to come before Write, since the flags take effect while the action is read in.
        storedActionFlags = c.storedFlags;
        Write(action);
        ActionData data;
        EXPECT_FALSE(Evaluate(data));
        EXPECT_TRUE(data.constrained);
        EXPECT_EQ(data.constraintCode, c.code);
        // A fresh Write for each case also means a fresh item, so a constraint recorded by the
        // case before can't make this check pass.
        EXPECT_EQ(item->constraint.isSet, c.recorded);
        if (c.recorded) {
            EXPECT_EQ(item->constraint.reason, c.code);
            EXPECT_EQ(item->constraint.actionId, 8u);
            EXPECT_EQ(item->constraint.subject, c.subject);
        }
        // These refusals take the action off the download-pending list themselves, as the download
        // step that would otherwise decide about it isn't reached.
        EXPECT_FALSE(PendingList::InList(8));
        EXPECT_TRUE(downloads.distributions.empty());
    }
}

TEST_P(ActionEvaluationTest, AnActionThatMayGoOnEndsWithTheDistributionStepAndItsAnswer) {
    ActionText action;
    // The blanks around the 0 are deliberate: "1, 0 ,1" has to give the flags true, false, true.
    action.partHeaders += "action-distribution-period: 10\r\naction-ui-1: 1, 0 ,1\r\n";
    Write(action);
    const std::uint64_t before = OriginDravinID::Current();
    for (const bool answer : {true, false}) {
        downloads.answer = answer;
        ActionData data;
        // A stale verdict is planted so that the checks after the call can tell a verdict that was
        // reset from one that was never touched.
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
    // One call for each of the two answers. The step is reached both times, and what it returns
    // becomes the result of the evaluation unchanged.
    ASSERT_EQ(downloads.distributions.size(), 2u);
    const RecordingDownloads::Distribution& seen = downloads.distributions[0];
    EXPECT_EQ(seen.period, 10u);
    EXPECT_EQ(seen.actionId, 8u);
    // The action's origin is current while its downloads are judged, and only then.
    EXPECT_EQ(seen.origin, 12u);
    EXPECT_EQ(OriginDravinID::Current(), before);
    // The body was written with a CRLF at its end, and the script handed on no longer has it.
    EXPECT_EQ(seen.script, "wait /bin/true");
    EXPECT_FALSE(seen.prefetch);
    EXPECT_TRUE(seen.continueWhenDiskLimited);
    EXPECT_TRUE(PendingList::InList(8)) << "the download step decides about the pending list";
}

// The clock and draws of the distribution step, fixed.
struct FixedDistribution : DistributionServices {
    // With a constant date and a draw of 0 the outcome can't change from one run to the next.
    Instant ApparentServerDate() override { return Instant(1709632800000000LL); }
    std::uint32_t Random32() override { return 0; }
    bool OfferModeV3() override { return false; }
};

// The download manager's side of the download phase: an action without downloads reaches none.
struct UntouchedPhase : DownloadPhaseServices {
    // ADD_FAILURE doesn't end the test, so a wrong call is reported and the evaluation still runs
    // to its end. DebugMessage alone is allowed to be called.
    void ClearFailure(std::uint64_t, const std::string&) override { ADD_FAILURE(); }
    void Cancel(std::uint64_t, const std::string&) override { ADD_FAILURE(); }
    void AddToPendingList(std::uint64_t, const TimeInterval&,
                          const std::list<RelevantDownloadItem>&,
                          DownloadManager::Status) override {
        ADD_FAILURE();
    }
    void ApplyJobSettings() override { ADD_FAILURE(); }
    DownloadManager::Status RequestJob(std::uint64_t, ActionData&, std::int32_t, bool,
                                       const std::list<std::uint64_t>&) override {
        ADD_FAILURE();
        // A value has to be returned even though the call is already a failure; Failed keeps the
        // caller from going on as if a job had started.
        return DownloadManager::Failed;
    }
    void AnnounceDownload(std::uint64_t) override { ADD_FAILURE(); }
    void DebugMessage(std::uint64_t, std::string_view) override {}
};

TEST_P(ActionEvaluationTest, TheAgentsOwnDownloadSideLetsAnActionWithoutDownloadsGoOn) {
    // SetUp installed the recorder, and null takes it out again, so the evaluation runs the
    // agent's own download side against the two fakes below.
    InstallEvaluationDownloads(nullptr);
    FixedDistribution distribution;
    UntouchedPhase phase;
    DistributionServices::Install(&distribution);
    DownloadPhaseServices::Install(&phase);
    // The destructor removes both pointers however the test ends, by an exception too. The object
    // is declared after the two fakes and so is destroyed before them, which means the pointers
    // are gone while the fakes still exist.
    struct Uninstall {
        ~Uninstall() {
            DistributionServices::Install(nullptr);
            DownloadPhaseServices::Install(nullptr);
        }
    } uninstall;
    ActionText action;
    action.partHeaders += "action-distribution-period: 0\r\n";
    Write(action);
    ActionData data;
    EXPECT_TRUE(Evaluate(data));
    EXPECT_FALSE(data.constrained);
    EXPECT_EQ(data.script, "wait /bin/true");
    EXPECT_EQ(data.downloadList.GetCount(), 0u);
}

TEST_P(ActionEvaluationTest, SecureParametersAreDecryptedForAListedActionOnly) {
    ActionText plain;
    // A parameter in plain form. The recorder must stay empty, which shows that having parameters
    // is not enough to ask for decryption.
    plain.partHeaders += "action-parameter: \"name\" = \"value\"\r\n";
    Write(plain);
    ActionData open;
    EXPECT_TRUE(Evaluate(open));
    EXPECT_TRUE(downloads.decrypted.empty());

    ActionText secret;
    // The word "secure" before the value is the only difference in kind from the header above, and
    // it is what makes the evaluation call for decryption.
    secret.partHeaders += "action-parameter: \"name\" = secure \"c2VjcmV0\"\r\n";
    Write(secret);
    ActionData listed;
    EXPECT_TRUE(Evaluate(listed));
    EXPECT_THAT(downloads.decrypted, ::testing::ElementsAre(8u));
    ActionData unlisted;
    // The same action is judged again but with null in place of the item. It may still go on, and
    // the count stays at 1 because decryption is asked for only with a listed item.
    EXPECT_TRUE(
        EvaluateActionState(1, List()[1], nullptr, unlisted, false, nullptr, false, false, true));
    EXPECT_EQ(downloads.decrypted.size(), 1u);
}

TEST_P(ActionEvaluationTest, AnActionThatIsNoLongerRelevantOrNoActionIsNotJudged) {
    ActionText irrelevant;
    // Write marks the entry as relevant, so the flag can only be gone afterwards if the evaluation
    // tested this "false" and cleared it. No verdict is set, as an action that isn't relevant is
    // not a constrained one.
    irrelevant.relevance = "false";
    Write(irrelevant);
    ActionData data;
    EXPECT_FALSE(Evaluate(data));
    EXPECT_FALSE(List()[1].HasFlag(MessageFlag::relevant));
    EXPECT_FALSE(data.constrained);

    ActionText other;
    // Everything else about the message is a complete action, so the message type alone makes the
    // evaluation refuse it.
    other.messageType = "multipart/mixed";
    Write(other);
    EXPECT_FALSE(Evaluate(data));
    EXPECT_FALSE(PendingList::InList(8));
    EXPECT_TRUE(downloads.distributions.empty());
}

TEST_P(ActionEvaluationTest, AFailedActivationIsRecordedWithItsRelevanceAndOrigin) {
    ActionText action;
    // Neither line holds, so the code is 2, and the recorded relevance is the last one tested, "1
    // = 2". With a single failing line the code would be 1, as in the group header tests.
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
    // The lines are alternatives: the first fails and the second holds, and one that holds is
    // enough for the action to run.
    holds.partHeaders += "activate-when: false\r\nactivate-when: 1 = 1\r\n";
    Write(holds);
    ActionData held;
    EXPECT_TRUE(Evaluate(held));
}

TEST_P(ActionEvaluationTest, TheDescriptionIsReadForAnActionWithAUserInterface) {
    for (const bool withUI : {true, false}) {
        ActionText action;
        // The part stands before the action part and ends with a CRLF that belongs to the boundary
        // after it, so the description read back is "<p>Patch</p>" without a line end.
        action.description = "--b1\r\nContent-Type: text/html\r\n\r\n<p>Patch</p>\r\n";
        if (withUI) action.partHeaders += "action-ui-1: 1,1,1\r\n";
        Write(action);
        ActionData data;
        EXPECT_TRUE(Evaluate(data));
        EXPECT_EQ(data.description, withUI ? "<p>Patch</p>" : "") << withUI;
    }
}

// The first user-interface flag asks the console user before the action runs; without it, or
// without the header, the action runs unasked.
TEST_P(ActionEvaluationTest, TheFirstUserInterfaceFlagAsksTheUserFirst) {
    const struct {
        const char* header;
        bool prompt;
    } cases[] = {{"action-ui-1: 1,0,0\r\n", true},
                 {"action-ui-1:  1 , 1,1\r\n", true},
                 {"action-ui-1: 0,1,1\r\n", false},
                 {"", false}};
    for (const auto& c : cases) {
        ActionText action;
        action.partHeaders += c.header;
        Write(action);
        ActionData data;
        // Starts as the opposite of the expected value. The evaluation therefore has to write the
        // field in both directions, also when there is no header at all and the result is false.
        data.needsPrompt = !c.prompt;
        EXPECT_TRUE(Evaluate(data)) << c.header;
        EXPECT_EQ(data.needsPrompt, c.prompt) << c.header;
    }
}

TEST_P(ActionEvaluationTest, UserInterfaceFlagsThatDoNotParseRefuseWithoutACode) {
    ActionText action;
    // The first flag is fine and the second isn't a number. uiFlag1 is already true when the
    // parsing stops, so a caller can't take the flags as untouched after a false answer.
    action.partHeaders += "action-ui-1: 1,x,1\r\n";
    Write(action);
    ActionData data;
    EXPECT_FALSE(Evaluate(data));
    // The answer is false but neither a code nor the constrained mark is set, so a caller that
    // looks only at the verdict wouldn't notice this refusal.
    EXPECT_FALSE(data.constrained);
    EXPECT_EQ(data.constraintCode, 0u);
    EXPECT_TRUE(data.uiFlag1);
    EXPECT_TRUE(downloads.distributions.empty());
}

TEST_P(ActionEvaluationTest, AnExceptionPutsTheVerdictBackAndTheActionLeavesThePendingList) {
    Write(ActionText{});
    // The hook writes a verdict first and then throws, as a download step that fails halfway
    // would. Only so can the test see that this verdict is undone.
    downloads.fail = [](ActionData& data) {
        data.constrained = true;
        data.constraintCode = 209;
        throw DownloadJobFailed();
    };
    ActionData data;
    // Values the evaluation wouldn't set by itself. A normal evaluation clears the code to 0, so
    // finding 5 afterwards means that the caller's earlier verdict came back, not just an empty
    // one.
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
    // Under the agent's lock a missing header counts as exempt in the action site but not in
    // another site: the same null gives 0 in the first row and 203 in the fourth. Under the
    // locked-site rule only "0" is refused, with 245, unless the site itself is locked, where even
    // "1" doesn't help.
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
        // The rule is on as soon as the set has an entry, whichever site that is. The address that
        // matches no site switches it on without locking site-a, while an empty set leaves it off.
        if (c.lockedSiteRule)
            locked.insert(URL(StdToUTF8Ref(c.siteIsLocked ? cOtherSite : "http://elsewhere/")));
        // Set in each round, with the empty set too, so the locked sites of the round before don't
        // carry over.
        options.SetLockAvailableSites(locked);
        ActionText action;
        action.partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                             (c.actionSite ? cActionSite : cOtherSite) +
                             "\r\ndravin-context: 12\r\n";
        if (c.exempt != nullptr)
            action.partHeaders += std::string("locking-exempt: ") + c.exempt + "\r\n";
        Write(action);
        // The recorder collects over the whole test, and the count checked below is meant for this
        // case alone.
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
    // Only the activation differs between callers. The other values are all different from what an
    // empty action would have, so finding them in the action data later proves that they came from
    // these headers.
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
    // The action's own text has no period, flags or activation lines, so what the checks below
    // find can only have come from the header set.
    Write(ActionText{}, true);
    ActionGroupHeaderSet failing = GroupHeaders("false");
    ActionData refused;
    EXPECT_FALSE(Evaluate(refused, &failing));
    EXPECT_TRUE(refused.constrained);
    // The set holds one activation, so its failure gives code 1. The origin recorded with it is
    // still the action's own 12.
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
    // "0,1,0" is parsed into the separate flags as well as being kept as text in actionUI1.
    EXPECT_FALSE(data.uiFlag1);
    EXPECT_TRUE(data.uiFlag2);
    EXPECT_EQ(data.actionUIMessageTitle, "Title");
    EXPECT_EQ(data.actionUIName, "Name");
    // The requirement "None" ends as two fields, this one true and userRequired false. The value
    // "RequireUser" gives the reverse in the group tests.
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
    // The failing set is used on purpose: the answer is true although its activation is false. The
    // unchanged count on the next line shows that the download step wasn't reached.
    EXPECT_TRUE(Evaluate(restart, &failing, true));
    EXPECT_EQ(downloads.distributions.size(), 1u);
}

TEST_P(ActionEvaluationTest, APendingOfferIsPresentedBeforeOrAfterItsConstraintsAsSet) {
    Write(ActionText{}, true);
    ActionGroupHeaderSet failing = GroupHeaders("false");
    ActionGroupHeaderSet holding = GroupHeaders("true");
    // Presented before its constraints hold: true with code 0, constrained.
    ActionData first;
    // A true answer together with the constrained mark and code 0 is how a caller recognises an
    // offer to present. The item gets no constraint, since nothing has been refused.
    EXPECT_TRUE(Evaluate(first, &failing, false, true));
    EXPECT_TRUE(first.constrained);
    EXPECT_EQ(first.constraintCode, 0u);
    EXPECT_FALSE(first.uiFlag1);
    EXPECT_TRUE(first.uiFlag2);
    EXPECT_FALSE(item->constraint.isSet);

    // From here on the constraints come first, so the failing set refuses the offer with code 1
    // and only the holding set lets it be presented. TearDown puts the option back.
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
    // A prefetch that answers false ends the evaluation with false, and nothing is handed to the
    // peer cache for it.
    downloads.prefetchAnswer = false;
    ActionData refused;
    EXPECT_FALSE(Evaluate(refused, &headers, false, false, true));
    ASSERT_EQ(downloads.prefetches.size(), 1u);
    EXPECT_TRUE(downloads.prefetches[0].second);
    EXPECT_TRUE(downloads.peerLists.empty());

    downloads.prefetchAnswer = true;
    ActionData prefetched;
    EXPECT_TRUE(Evaluate(prefetched, &headers, false, false, true));
    // The same call with a true answer adds the action once. The second entry counted at the end
    // comes from the run with active peers, so the run without peers in between added none.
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
    // The flag is false because this prefetch belongs to a normal run; in the prefetch pass above
    // it was true.
    EXPECT_FALSE(downloads.prefetches[0].second);
    EXPECT_EQ(downloads.peerLists.size(), 2u);
}

// Each test runs twice, once under each locale, and has to give the same results in both.
INSTANTIATE_TEST_SUITE_P(Locales, ActionEvaluationTest, ::testing::Values("C", "C.UTF-8"));

// One sub-action of a group: the headers of its action part and its body.
struct MemberText {
    // Ends with a CRLF so that tests can append header lines, as with the single action's text.
    std::string partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                              cActionSite + "\r\ndravin-context: 12\r\n";
    std::string body = "wait /bin/true\r\n";
};

MemberText FailingActivation(const std::string& siteText) {
    MemberText member;
    // Origin 40 differs from the 12 of ordinary members, so the watched origin can be traced to
    // this header. The site needn't exist, as the refusal comes from the activation.
    member.partHeaders = "content-type: application/x-sh\r\nsite-context: " + siteText +
                         "\r\ndravin-context: 40\r\nactivate-when: false\r\n";
    return member;
}

// Reuses the single action's fixture for groups. Google Test binds a TEST_P to the fixture it
// names, so the tests above aren't run again here and this class needs an instantiation of its
// own.
class GroupEvaluationTest : public ActionEvaluationTest {
protected:
    // Writes a group (id 30) of the members (ids 31, 32, ...) as the content file and lists the
    // group as relevant; the members wait for downloads. Returns the leader's index (1).
    std::uint32_t WriteGroup(const std::vector<MemberText>& members) {
        // The leader is itself a digest inside the outer one, and each member is a complete
        // multipart message within it. The members can share the boundary "b1" because each closes
        // its own before the next one starts.
        std::string text = "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n"
                           "Content-Type: multipart/digest; boundary=\"g\"\r\n"
                           "X-Action-Component-Type: Group Header\r\nX-Dravin-Id: 30\r\n"
                           "X-Relevant-When: true\r\n\r\n";
        for (std::size_t i = 0; i < members.size(); ++i)
            text += "--g\r\nContent-Type: multipart/related; boundary=\"b1\"\r\nX-Dravin-Id: " +
                    std::to_string(31 + i) +
                    "\r\nX-Relevant-When: true\r\n\r\n--b1\r\nContent-Type: "
                    "application/x-tarnel-ridezevi-action\r\n\r\n" +
                    members[i].partHeaders + "\r\n" + members[i].body + "--b1--\r\n";
        text += "--g--\r\n--d--\r\n";
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary) << text;
        manager.RelevantActions().ClearRelevantActionList();
        // The membership kept by the fake groups isn't rebuilt by reading the file, so the members
        // of an earlier group have to go before the new ones are entered below.
        groups.subActions.clear();
        if (List().Count() != 0) ContentAdviceList::ReleaseAll();
        EXPECT_TRUE(RereadThroughMerge(List(), *file, true));
        // The same first two entries as for a single action, now with the leader at index 1, and
        // then the members in file order from index 2.
        EXPECT_EQ(List().Count(), 2 + members.size());
        List()[0].SetRelevant(true, 0, 0);
        List()[1].SetRelevant(true, 1, 0);
        for (std::uint32_t i = 0; i < members.size(); ++i) {
            // Member i has advice index 2 + i and id 31 + i, so the first member is index 2 with
            // id 31. Checks on StateOf use the index, checks on the pending list the id.
            groups.subActions[1].push_back(2 + i);
            List()[2 + i].SetRelevant(true, 2 + i, 0);
            // Only members are entered. The leader's id 30 isn't on the list, because it is the
            // members that wait for downloads.
            PendingList::Add(31 + i, Instant(), TimeInterval(), {RelevantDownloadItem{}},
                             DownloadManager::NoJobSlot);
        }
        item = &Listed(1);
        return 1;
    }

    struct Outcome {
        bool answer = false;
        std::uint16_t number = 0;
        bool complete = false;
        bool firstRun = false;
        std::uint32_t subIndex = 0;
        std::uint64_t subId = 0;
        std::string title;
    };
    Outcome EvaluateGroup(ActionData& data, ActionGroupHeaderSet& headers,
                          bool restartPhase = false, bool offerPending = false) {
        Outcome out;
        out.answer = EvaluateMultiActionState(1, List()[1], headers, data, restartPhase, out.number,
                                              out.complete, out.firstRun, out.subIndex, out.subId,
                                              item, offerPending, false, true, out.title);
        return out;
    }
    // Period 15 and "restart 60" occur in no member's text, so they can be recognised as the
    // group's own values when they turn up in a member's action data.
    static ActionGroupHeaderSet Headers() {
        ActionGroupHeaderSet headers;
        headers.actionActivationConstraint = "true";
        headers.actionDistributionPeriod = 15;
        headers.postActionShutdown = "restart 60";
        headers.actionUIMessageTitle = "Group title";
        return headers;
    }
};

TEST_P(GroupEvaluationTest, SubActionsAllFailingTheirActivationRefuseTheGroupWithCode1) {
    // The collected sub-actions go to the item unless there are too many sites to watch.
    for (const std::size_t sites : {1u, 11u}) {
        SCOPED_TRACE(sites);
        std::vector<MemberText> members;
        // One site still gets two members, so the single-site round has two sub-actions to
        // collect. The other round makes 11 members with 11 different addresses, from s0 to s10.
        for (std::size_t i = 0; i < std::max<std::size_t>(sites, 2); ++i)
            members.push_back(FailingActivation(
                sites == 1 ? cActionSite : "http://relay:52311/cgi-bin/s" + std::to_string(i)));
        WriteGroup(members);
        ActionGroupHeaderSet headers = Headers();
        ActionData data;
        const Outcome out = EvaluateGroup(data, headers);
        EXPECT_FALSE(out.answer);
        EXPECT_TRUE(out.firstRun);
        EXPECT_FALSE(out.complete);
        EXPECT_TRUE(data.constrained);
        EXPECT_EQ(data.constraintCode, 1u);
        // The verdict is written to each member's state as well as to the group's data, and this
        // holds in both rounds.
        for (std::uint32_t i = 0; i < members.size(); ++i) {
            const ActionState& state = StateOf(2 + i);
            EXPECT_NE(state.m_actionFlags & ActionState::constrained, 0u);
            EXPECT_EQ(state.m_statusCode, 1u);
        }
        EXPECT_TRUE(downloads.distributions.empty());
        if (sites == 1) {
            EXPECT_TRUE(item->constraint.isSet);
            EXPECT_EQ(item->constraint.reason, 1u);
            EXPECT_EQ(item->constraint.actionId, 30u);
            ASSERT_NE(item->constraint.groupConstraint, nullptr);
            const GroupActivationConstraint& watched = *item->constraint.groupConstraint;
            ASSERT_EQ(watched.Count(), 2u);
            // Offsets count from the leader: the first member has index 2 and the leader index 1,
            // which gives 1. They stay right if the whole group moves within the advice list.
            EXPECT_EQ(watched.GetSubActionOffset(0), 1u);
            EXPECT_EQ(watched.GetSubActionOffset(1), 2u);
            EXPECT_EQ(watched.GetDravinContext(0), 40u);
            EXPECT_EQ(watched.GetRelevanceExpression(0), "false");
            EXPECT_EQ(watched.GetSiteContext(0), cActionSite);
        } else {
            // With 11 sites the refusal itself is the same, but nothing is recorded in the item,
            // not even the plain constraint. The test fixes the behaviour at 1 and at 11 sites and
            // says nothing about where between them it changes.
            EXPECT_FALSE(item->constraint.isSet);
            EXPECT_EQ(item->constraint.groupConstraint, nullptr);
        }
    }
}

TEST_P(GroupEvaluationTest, ASubActionOfAnAllowedTypeRunsAndAnyOtherTypeIsASyntaxError) {
    const struct {
        const char* type;
        bool runs;
    } cases[] = {
        {"application/x-sh", true},
        {"application/octet-stream", true},
        {"application/x-Dravin-Windows-Shell", true},
        {"text/plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MemberText member;
        member.partHeaders = std::string("content-type: ") + c.type +
                             "\r\nsite-context: " + cActionSite + "\r\ndravin-context: 12\r\n";
        WriteGroup({member});
        downloads.distributions.clear();
        ActionGroupHeaderSet headers = Headers();
        ActionData data;
        if (!c.runs) {
            // Written as try and catch because the message is checked too, which EXPECT_THROW
            // can't do. Reaching the line after the call means that nothing was thrown, and that
            // counts as a failure.
            try {
                EvaluateGroup(data, headers);
                ADD_FAILURE() << "no syntax error";
            } catch (const ActionSyntaxError& error) {
                EXPECT_STREQ(error.what(), "Non-specific syntax error.");
            }
            // The verdict is still in the data after the exception, so the caller can report code
            // 205. This differs from the download failure of a single action, where the earlier
            // verdict comes back.
            EXPECT_TRUE(data.constrained);
            EXPECT_EQ(data.constraintCode, 205u);
            EXPECT_TRUE(downloads.distributions.empty());
            continue;
        }
        const Outcome out = EvaluateGroup(data, headers);
        EXPECT_TRUE(out.answer);
        // The three values name the same member in three ways: number 0 in the group, index 2 in
        // the advice list and id 31.
        EXPECT_EQ(out.number, 0u);
        EXPECT_EQ(out.subIndex, 2u);
        EXPECT_EQ(out.subId, 31u);
        EXPECT_EQ(data.script, "wait /bin/true");
        EXPECT_EQ(data.originId, 12u);
        EXPECT_EQ(data.siteName, "actionsite");
        EXPECT_EQ(data.postActionShutdown, "restart 60");
        EXPECT_EQ(data.actionUIMessageTitle, "Group title");
        // Headers() sets no user requirement, and leaving it out counts as needing no user.
        EXPECT_TRUE(data.noUserRequired);
        EXPECT_EQ(StateOf(1).m_activeLineNumber, 1u);
        ASSERT_EQ(downloads.distributions.size(), 1u);
        // The first run carries the group's distribution period, with the member's origin.
        EXPECT_EQ(downloads.distributions[0].period, 15u);
        EXPECT_EQ(downloads.distributions[0].actionId, 31u);
        EXPECT_EQ(downloads.distributions[0].origin, 12u);
    }
}

TEST_P(GroupEvaluationTest, AnEmptyMemberIsPassedOverAndAWaitingMemberHoldsTheGroup) {
    MemberText empty;
    empty.body.clear();
    WriteGroup({empty, MemberText{}});
    ActionGroupHeaderSet headers = Headers();
    ActionData data;
    Outcome out = EvaluateGroup(data, headers);
    EXPECT_TRUE(out.answer);
    // The first member has no body and can't run, so the evaluation moves on to the second within
    // the same call. The skipped one also leaves the pending list, and the leader's line is now 2.
    EXPECT_EQ(out.number, 1u);
    EXPECT_EQ(out.subId, 32u);
    EXPECT_FALSE(PendingList::InList(31));
    EXPECT_EQ(StateOf(1).m_activeLineNumber, 2u);

    // The download step holds the member: its verdict goes to its state, the group waits there.
    downloads.answer = false;
    // This hook sets a verdict and returns normally, so the member is held and not failed. The
    // code 208 has to reach the state of the member at index 3.
    downloads.fail = [](ActionData& held) {
        held.constrained = true;
        held.constraintCode = 208;
    };
    ActionData waiting;
    out = EvaluateGroup(waiting, headers);
    EXPECT_FALSE(out.answer);
    // Waiting isn't the same as finished: the answer is false, but complete stays false and the
    // line stays at 2, so a later evaluation comes back to this member.
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(out.number, 1u);
    EXPECT_EQ(StateOf(3).m_statusCode, 208u);
    EXPECT_NE(StateOf(3).m_actionFlags & ActionState::constrained, 0u);
    EXPECT_EQ(StateOf(1).m_activeLineNumber, 2u);
}

TEST_P(GroupEvaluationTest, AMemberWithoutASiteRunsInTheActionSiteAndOneWithoutAnOriginFails) {
    MemberText nowhere;
    nowhere.partHeaders =
        "content-type: application/x-sh\r\nsite-context: http://relay:52311/cgi-bin/gone\r\n"
        "dravin-context: 12\r\n";
    WriteGroup({nowhere});
    ActionGroupHeaderSet headers = Headers();
    ActionData refused;
    EXPECT_FALSE(EvaluateGroup(refused, headers).answer);
    // No action site has been given to the manager yet, so there is nothing to fall back on and
    // the unknown site refuses the member.
    EXPECT_EQ(refused.constraintCode, 202u);
    EXPECT_FALSE(PendingList::InList(31));
    EXPECT_EQ(StateOf(2).m_statusCode, 202u) << "the group waits at the member with its verdict";

    // With an action site set, the same member is accepted and runs there. It is written again
    // first, so that its state doesn't still carry the refusal from above.
    manager.SetActionSite(site);
    WriteGroup({nowhere});
    ActionData adopted;
    EXPECT_TRUE(EvaluateGroup(adopted, headers).answer);
    EXPECT_EQ(adopted.site, site);
    EXPECT_EQ(adopted.siteName, "actionsite");
    manager.SetActionSite(nullptr);

    MemberText noOrigin;
    noOrigin.partHeaders = std::string("content-type: application/x-sh\r\nsite-context: ") +
                           cActionSite + "\r\ndravin-context: 12a\r\n";
    WriteGroup({noOrigin});
    ActionData failed;
    // A single action with this origin is refused with 201 and no exception; a group member throws
    // instead. It is taken off the pending list before the exception leaves.
    EXPECT_THROW(EvaluateGroup(failed, headers), ActionSyntaxError);
    EXPECT_FALSE(PendingList::InList(31));
}

TEST_P(GroupEvaluationTest, AMemberWaitingForARestartHoldsTheGroupAndALoginOnlyAtTheStart) {
    const struct {
        std::uint16_t flags;
        bool started;
        std::uint8_t code; // 0: runs
    } cases[] = {
        {ActionState::pendingRestart, false, 211},
        {ActionState::pendingRestart, true, 211},
        {ActionState::pendingLogin, false, 212},
        {ActionState::pendingLogin, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << (c.started ? " started" : " first run"));
        WriteGroup({MemberText{}});
        // The flag goes onto the member's state only. Setting it through storedActionFlags would
        // affect the leader too, and then the leader would hold the group before the member was
        // looked at.
        StateOf(2).m_actionFlags |= c.flags;
        if (c.started) {
            // Makes the group look started with its first member next. In that state a pending
            // login no longer holds the member, while a pending restart still does.
            StateOf(1).SetGroupActive();
            StateOf(1).m_activeLineNumber = 1;
        }
        ActionGroupHeaderSet headers = Headers();
        ActionData data;
        const Outcome out = EvaluateGroup(data, headers);
        EXPECT_EQ(out.answer, c.code == 0);
        EXPECT_EQ(data.constraintCode, c.code);
        // A held member leaves the pending list; one that may run stays, because the recording
        // download step doesn't touch the list.
        EXPECT_EQ(PendingList::InList(31), c.code == 0);
    }
}

TEST_P(GroupEvaluationTest, ALeaderWaitingForARestartOrLoginIsHeldBeforeItsConstraints) {
    for (const auto& [flag, code] :
         {std::pair<std::uint16_t, std::uint8_t>{ActionState::pendingRestart, 211},
          {ActionState::pendingLogin, 212}}) {
        storedActionFlags = static_cast<std::uint16_t>(ActionState::constrained | flag);
        WriteGroup({MemberText{}});
        ActionGroupHeaderSet headers = Headers();
        // This text can't be parsed, so testing it would not lead to the expected code. Getting
        // 211 or 212 therefore shows that the leader's flags are looked at first.
        headers.actionActivationConstraint = "not a relevance ((";
        ActionData data;
        EXPECT_FALSE(EvaluateGroup(data, headers).answer);
        EXPECT_EQ(data.constraintCode, code);
        EXPECT_TRUE(data.constrained);
        EXPECT_EQ(item->constraint.reason, code);
        EXPECT_EQ(item->constraint.actionId, 30u);
    }
    // The group's constraints are tested with the leader's site as the subject.
    storedActionFlags = ActionState::constrained;
    WriteGroup({MemberText{}});
    ActionGroupHeaderSet headers = Headers();
    headers.actionActivationConstraint = "false";
    ActionData data;
    EXPECT_FALSE(EvaluateGroup(data, headers).answer);
    EXPECT_EQ(data.constraintCode, 1u);
    EXPECT_TRUE(item->constraint.activateWhen);
    EXPECT_EQ(item->constraint.subject, cActionSite);
}

TEST_P(GroupEvaluationTest, TheRestartPhaseAndAPendingOfferAnswerWithoutASubAction) {
    WriteGroup({MemberText{}});
    ActionGroupHeaderSet headers = Headers();
    headers.actionActivationConstraint = "false";
    headers.actionActiveUserRequirement = "RequireUser";
    ActionData restart;
    // The answer is true in spite of the false activation, and the group's values are filled in
    // all the same, since the restart step needs the shutdown text.
    EXPECT_TRUE(EvaluateGroup(restart, headers, true).answer);
    EXPECT_EQ(restart.postActionShutdown, "restart 60");
    EXPECT_TRUE(restart.userRequired);
    EXPECT_FALSE(restart.noUserRequired);

    headers.offerAnnounce = 1;
    headers.actionUI1 = "1,1,0";
    ActionData offer;
    EXPECT_TRUE(EvaluateGroup(offer, headers, false, true).answer);
    EXPECT_TRUE(offer.constrained);
    // As for a single action, a pending offer is answered with true, constrained and code 0, and
    // no member is picked or downloaded.
    EXPECT_EQ(offer.constraintCode, 0u);
    EXPECT_TRUE(offer.offerAnnounce);
    EXPECT_TRUE(offer.uiFlag2);
    EXPECT_FALSE(offer.uiFlag3);
    EXPECT_TRUE(downloads.distributions.empty());
}

TEST_P(GroupEvaluationTest, TheAgentWideLockHoldsAGroupUntilNoMemberIsLeft) {
    SetActionLock(true);
    WriteGroup({MemberText{}, MemberText{}});
    ActionGroupHeaderSet headers = Headers();
    ActionData free;
    // The agent is locked, yet Headers() gives no "locking-exempt" value, so the group runs. Only
    // the explicit "0" set next makes the lock hold it.
    EXPECT_TRUE(EvaluateGroup(free, headers).answer) << "no locking-exempt: not held";

    // A started group (its constraints were met when it started) at a member that exists.
    headers.lockingExempt = "0";
    StateOf(1).SetGroupActive();
    StateOf(1).m_activeLineNumber = 2;
    ActionData held;
    Outcome out = EvaluateGroup(held, headers);
    EXPECT_FALSE(out.answer);
    EXPECT_FALSE(out.complete);
    EXPECT_EQ(held.constraintCode, 203u);
    EXPECT_TRUE(held.constrained);
    EXPECT_EQ(item->constraint.reason, 203u);
    EXPECT_EQ(item->constraint.actionId, 30u);
    // No member left: the group is complete.
    StateOf(1).m_activeLineNumber = 3;
    ActionData past;
    out = EvaluateGroup(past, headers);
    EXPECT_FALSE(out.answer);
    EXPECT_TRUE(out.complete);
    EXPECT_FALSE(past.constrained);
    // The one call is from the free evaluation at the start; neither the held group nor the
    // finished one got as far as the download step.
    EXPECT_TRUE(downloads.distributions.size() == 1u);
}

INSTANTIATE_TEST_SUITE_P(Locales, GroupEvaluationTest, ::testing::Values("C", "C.UTF-8"));

// The running action's world: its state changes and the agent's record of it are not looked at.
struct QuietRunningServices : RunningActionServices {
    void ActionStarted(std::uint32_t) override {}
    void ActionLine(std::uint32_t, std::uint16_t) override {}
    void MarkFailed(std::uint32_t) override {}
    void ActionEnded(std::uint32_t, std::uint8_t) override {}
    void SetActiveAction(std::uint64_t, std::uint8_t) override {}
    void OffersChanged() override {}
    bool StopRequested() override { return false; }
    void BalanceCpu() override {}
    void SiteLogEntry(const Site*, std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    FileLocation SiteFolder(const Site*) override { return folder; }
    const SiteMap* SiteMapOf(const Site*) override { return nullptr; }
    Site* SiteOfAdviceIndex(std::uint32_t) override { return nullptr; }
    FileLocation folder;
};

struct StopSignal : QuietAdviceControlServices {
    bool GetStopRequest() override { return stop; }
    // Off by default and switched on in the middle of a test, so that the same search can be made
    // with and without a stop request.
    bool stop = false;
};

class RunningActionTest : public ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        // The folder is taken from the storage of the base fixture, so the base SetUp has to have
        // run first.
        running.folder = FileLocation(StdToUTF8Ref(storage.Path()));
        RunningActionServices::Install(&running);
        ActionManager::Install(&manager);
        AdviceControlServices::Install(&control);
        // The manager owns the context from here on. ContextCalls relies on its being this
        // recording type when it casts the pointer back.
        manager.SetEvalContext(std::make_unique<RecordingEvaluationContext>());
        // The options manager lives as long as the process, and stopping at shut-down leaves an
        // action id in it, so each test starts by clearing it.
        OptionsManager::The().SetActiveActionId(0, 0);
    }
    void TearDown() override {
        // The running action goes first, while the services it was given are still installed.
        manager.SetActiveAction(nullptr);
        // Tests pass the address of a local table, which no longer exists once the test body has
        // ended, so the manager must not keep it.
        manager.SetCurrentParameterTable(nullptr);
        InstallQuietAdviceControl();
        ActionManager::Install(nullptr);
        RunningActionServices::Install(nullptr);
        ManagerWorld::TearDown();
    }
    // Runs the action at `index` (a run that failed before it started, which is enough here).
    ActiveAction& Run(std::uint32_t index, std::int32_t exitCode) {
        auto action = std::make_unique<ActiveAction>(List()[index].DravinID(), index, 1, 0);
        action->exitCode = exitCode;
        action->exitCodeValid = true;
        // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the
        // object where it is, so the reference holds until the manager drops or replaces the
        // action.
        ActiveAction& made = *action;
        manager.SetActiveAction(std::move(action));
        return made;
    }
    const std::vector<std::string>& ContextCalls() {
        return static_cast<RecordingEvaluationContext*>(manager.GetEvalContext())->calls;
    }

    QuietRunningServices running;
    StopSignal control;
    DownloadConfiguration configuration;
    DownloadList downloadList;
};

TEST_F(RunningActionTest, StoppingTheRunningActionAbortsItOrPersistsItForTheNextStart) {
    const std::uint32_t leaf = Add(cLeaf, 8);
    const std::uint32_t leader = AddGroup(7, {9});
    const std::uint32_t member = groups.subActions[leader][0];
    OptionsManager& options = OptionsManager::The();

    manager.StopActiveAction(false);
    EXPECT_TRUE(AgentLog().find("ending") == std::string::npos) << "nothing runs: nothing ends";

    // Records action 8 as active by hand, as Run sets only the manager's action. Finding 0 after
    // the stop then shows that an aborted action is removed from the record.
    options.SetActiveActionId(8, 0);
    Run(leaf, 3);
    manager.StopActiveAction(false);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(options.GetActiveActionId(), 0u);
    Run(member, 3);
    manager.StopActiveAction(false);
    const std::string log = AgentLog();
    EXPECT_NE(log.find("ActionLogMessage: (action:8) ending action (aborted)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ActionLogMessage: (group:7,action9) ending sub action (aborted)"),
              std::string::npos)
        << log;
    // Aborting doesn't save the sites; that call is expected only after the stop at shut-down
    // below. Both ends of the search come from the same vector, because ContextCalls returns a
    // reference.
    EXPECT_TRUE(ContextCalls().empty() || std::find(ContextCalls().begin(), ContextCalls().end(),
                                                    "SaveChangedSites") == ContextCalls().end());

    // At the agent's shut-down the action stays recorded as ended by it.
    Run(leaf, 17);
    // With true the record is filled and not cleared: id 8, reason 233 and the exit code 17 with
    // its valid mark, so the next start can tell how the action ended.
    manager.StopActiveAction(true);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(options.GetActiveActionId(), 8u);
    EXPECT_EQ(options.GetActiveActionFailureReason(), 233u);
    EXPECT_TRUE(options.GetActiveActionFailedState());
    EXPECT_EQ(options.GetActiveActionLastWaitExitCode(), 17);
    EXPECT_TRUE(options.GetActiveActionLastWaitExitCodeValid());
    EXPECT_THAT(ContextCalls(), ::testing::Contains("SaveChangedSites"));
}

TEST_F(RunningActionTest, RemovedIndicesStopTheRunningActionOrMoveItDown) {
    Add(cLeaf, 8);
    const std::uint32_t behind = Add(cLeaf, 10);
    ActiveAction& moved = Run(behind, 0);
    // The end of the range isn't included: 1 to 2 removes index 1 only. The running action at
    // index 2 is behind it, so it keeps running and its index drops to 1.
    manager.RemoveAdviceIndices(1, 2);
    ASSERT_TRUE(manager.IsActiveAction());
    EXPECT_EQ(moved.adviceIndex, behind - 1);

    // The call before adjusted the running action and not the advice list, so index 1 is still
    // action 8. This time the running action lies inside the removed range and is ended as
    // aborted.
    Run(1, 0);
    manager.RemoveAdviceIndices(1, 2);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) ending action (aborted)"),
              std::string::npos);
}

TEST_F(RunningActionTest, TheInspectorDataOfTheRunningActionCarriesItsOwnFields) {
    const std::uint32_t leaf = Add(cLeaf, 8);
    Add(cLeaf, 10);
    InspectorActionData data;
    // With nothing running the answer is false, and the data is only read after a call that
    // returned true.
    EXPECT_FALSE(manager.GetActiveActionData(&data));

    Run(leaf, -4);
    // A value no entry has, so the check after the call can't pass unless the index was written.
    std::uint32_t index = 99;
    EXPECT_TRUE(manager.GetActionOfInterestIndex(index));
    EXPECT_EQ(index, leaf);
    ASSERT_TRUE(manager.GetActiveActionData(&data));
    EXPECT_TRUE(data.active);
    EXPECT_EQ(data.id, 8u);
    // The exit code is negative on purpose and must come through with its sign.
    EXPECT_EQ(data.exitCode, -4);
    EXPECT_TRUE(data.exitCodeValid);
    EXPECT_EQ(data.localEncoding, 0u);
    EXPECT_EQ(data.parameterLookup, &ActionParameterFind);

    InspectorActionData byId;
    ASSERT_TRUE(manager.GetActionDataById(8, &byId, nullptr));
    EXPECT_TRUE(byId.active);
    EXPECT_EQ(byId.exitCode, -4);
    InspectorActionData other;
    ASSERT_TRUE(manager.GetActionDataById(10, &other, nullptr));
    // Action 10 is found as well, but it isn't the running one, so it mustn't pick up the exit
    // code or the active mark of action 8.
    EXPECT_FALSE(other.active);
    EXPECT_EQ(other.exitCode, 0);
}

TEST_F(RunningActionTest, TheParameterLookupReadsTheRunningActionElseTheOneBeingPrepared) {
    const std::uint32_t leaf = Add(cLeaf, 8);
    std::string value = "unchanged";
    // There is neither a running action nor a prepared table, so the lookup fails and leaves the
    // caller's text as it was.
    EXPECT_FALSE(ActionParameterFind("name", value));
    EXPECT_EQ(value, "unchanged");

    ActionParameterTable prepared;
    ASSERT_EQ(prepared.Add("\"name\"=\"prepared\"", false), ActionParameterTable::added);
    manager.SetCurrentParameterTable(&prepared);
    EXPECT_TRUE(ActionParameterFind("name", value));
    EXPECT_EQ(value, "prepared");
    // A table that exists but lacks the name gives false as well.
    EXPECT_FALSE(ActionParameterFind("other", value));
    // A running action without parameters leaves the lookup to the prepared table.
    Run(leaf, 0);
    EXPECT_TRUE(ActionParameterFind("name", value));
    EXPECT_EQ(value, "prepared");
}

TEST_F(RunningActionTest, AScriptRunningFromItsSiteAnswersForItsSiteOriginAndParameters) {
    const std::uint32_t leaf = Add(cLeaf, 8);
    auto parameters = std::make_unique<ActionParameterTable>();
    ASSERT_EQ(parameters->Add("\"name\"=\"running\"", false), ActionParameterTable::added);
    ActionParameterTable prepared;
    ASSERT_EQ(prepared.Add("\"name\"=\"prepared\"", false), ActionParameterTable::added);
    // Both tables have the same name with different values, so the value that comes back tells
    // which table was read. The running action's table has to win.
    manager.SetCurrentParameterTable(&prepared);
    const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    // This constructor takes the script, site, origin 44 and parameters, unlike the short one used
    // by Run. release() gives up the table here, so the test no longer frees it.
    manager.SetActiveAction(std::make_unique<ActiveAction>(
        8, leaf, "wait /bin/true", shell, site, 44, parameters.release(), configuration, 0, false,
        0, false, downloadList, manager.GetEvalContext()));

    EXPECT_TRUE(manager.IsActionOriginSite(site));
    // Null is no site and mustn't match, even while an action with a site is running.
    EXPECT_FALSE(manager.IsActionOriginSite(nullptr));
    EXPECT_TRUE(manager.AnyActionSiteIsOriginSite());
    std::string value;
    EXPECT_TRUE(ActionParameterFind("name", value));
    EXPECT_EQ(value, "running");
    InspectorActionData data;
    ASSERT_TRUE(manager.GetActiveActionData(&data));
    EXPECT_EQ(data.originId, 44u);
    EXPECT_EQ(data.localEncoding, 0u);
}

TEST_F(RunningActionTest, AnActionIsFoundThroughTheRelevantListOrTheAdviceList) {
    Add(cLeaf, 8);
    // Only the relevant flag is taken out, so the entry is in the advice list but doesn't count as
    // relevant. That separates the two ways of searching below.
    const std::uint32_t quiet = Add(cLeaf & ~MessageFlag::relevant, 10);
    const std::uint32_t listed = Add(cLeaf, 12);
    Listed(listed);
    std::uint32_t index = 0;
    // The addresses are compared, not the contents: the search returns the list's own entry, and
    // the index is set along with it.
    EXPECT_EQ(&SearchAdviceList(8, index), &List()[1]);
    EXPECT_EQ(index, 1u);
    EXPECT_THROW(SearchAdviceList(99, index), NoSuchAction);
    EXPECT_EQ(&FindActionLocation(12, true, index), &List()[listed]);
    EXPECT_EQ(index, listed);
    EXPECT_EQ(&FindActionLocation(10, false, index), &List()[quiet]);
    // With true only the relevant list counts, so action 10 isn't found although the advice list
    // has it, and the exception differs from the one for an id that exists nowhere.
    EXPECT_THROW(FindActionLocation(10, true, index), RelevantActionNotFound);
    EXPECT_THROW(FindActionLocation(99, false, index), NoSuchAction);
    // A stop request ends the search as if nothing was there.
    control.stop = true;
    EXPECT_THROW(SearchAdviceList(8, index), NoSuchAction);
}

} // namespace ActionEvaluationTesting
