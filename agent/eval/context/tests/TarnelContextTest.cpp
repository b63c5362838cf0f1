// The agent's inspector context: every interface reaches the inspectors through the engine's
// cross-cast, answers as the installed agent services say (or "nothing available" without them),
// and the client inspectors read it end to end. The client certificate is described from a
// duplicate that is freed on every way out.
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/context/TimingPortTimer.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/eval/analysis/AnalysisManager.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/eval/context/tests/NothingTarnelServices.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "files/inspectors/client/Client.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Testing;

// Builds a TarnelContext over a helper that records sleeps and messages, at times with a clock
// moved by hand, and tests it in three ways: by casting to its interfaces and comparing their
// slots, by direct calls, and by evaluating relevance text. The agent's facts come from
// TarnelServices through a process-wide pointer, which ServicesScope and the client fixture set
// and clear again. Code that looks up the current context needs an InspectorContextMaintainer
// first. A control action throws an int, which the timer test looks for.
class StopHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t milliseconds) override {
        slept.push_back(milliseconds);
        return 0;
    }
    bool GetStopRequest() const override { return stop; }
    void ThrowIfMessage() override { ++messages; }
    [[noreturn]] void ThrowControlAction() override { throw 7; }
    bool stop = false;
    int messages = 0;
    std::vector<std::uint32_t> slept;
};

// A clock that advances by what the helper sleeps, so that sleeps count into the port's total.
class SleepClock : public InterrupterClock {
public:
    // The tests move `now` by hand or through SleepingHelper, so elapsed time is exact and no test
    // has to wait.
    TimeMark Now() const override { return TimeMark(now); }
    // CPU time stands still at zero, so what a test measures comes from Now alone.
    std::optional<TimeInterval> ThreadCpuTime() const override { return TimeInterval(0); }
    // Counted in microseconds: a sleep of 10 ms adds 10000.
    std::int64_t now = 1000000;
};

// Ties the two together: the clock moves first, then StopHelper records the request in
// milliseconds as before.
class SleepingHelper : public StopHelper {
public:
    explicit SleepingHelper(SleepClock& clock) : clock(clock) {}
    std::uint32_t DoSleep(std::uint32_t milliseconds) override {
        // Widened to 64 bits before the multiplication, since 32 bits would wrap above 4294967 ms.
        clock.now += std::int64_t(milliseconds) * 1000;
        return StopHelper::DoSleep(milliseconds);
    }
    // A reference, so the clock has to outlive the helper. It must also be the very clock the
    // context was given, or the port would see no time pass during a sleep.
    SleepClock& clock;
};

// Agent services with something to say.
class FullServices : public Testing::NothingTarnelServices {
public:
    bool GetCurrentActionData(InspectorActionData& data) override {
        // A marker that the forwarding test looks for, to show that the data was filled in here.
        data.localEncoding = 1;
        return true;
    }
    bool TrickleWanted() override { return trickle; }
    // Nine seconds here and four for the average: the values differ so that exchanged slots would
    // show.
    TimeInterval MaxCycleTime() override { return TimeInterval(9000000); }
    TimeInterval AvgCycleTime() override { return TimeInterval(4000000); }
    const TimeInterval* EvaluationTimeIntervals() override { return intervals; }
    Instant LastCommandTime() override { return Instant(1000000); }
    Instant LastReportTime() override { return Instant(1700000000LL * 1000000); }
    // Derived from the list, so the flag and the names cannot disagree.
    bool IsAnyRestartPending() override { return !restarts.empty(); }
    std::vector<std::string> PendingRestartNames() override { return restarts; }
    bool IsAuthenticating() override { return true; }
    bool HasCertificate() override { return false; }
    std::string WakeOnLanAdapterText() override { return adapter; }
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override {
        // Replaces what the caller's list held, so a list used twice does not gather the names
        // twice.
        plugins.clear();
        plugins.emplace_back(U8("fetchy"));
        plugins.emplace_back(U8("grabby"));
    }

    bool trickle = false;
    TimeInterval intervals[13] = {TimeInterval(13)};
    std::vector<std::string> restarts;
    std::string adapter;
};

// Installs services for one block and clears the pointer on the way out, also when a failed ASSERT
// returns early. It leaves null behind and does not restore earlier services, so scopes must not
// be nested. The services are declared before the scope, so that they are destroyed after the
// pointer to them is gone.
class ServicesScope {
public:
    explicit ServicesScope(TarnelServices& services) { TarnelServices::Install(&services); }
    ~ServicesScope() { TarnelServices::Install(nullptr); }
};

// Goes through an InspectorContext pointer so that the cast is a search at run time, as in the
// engine; a cast straight from TarnelContext to one of its bases would be settled by the compiler.
// The result is null if the interface is not there.
template <class Interface>
const Interface* Cast(const TarnelContext& context) {
    const InspectorContext* current = &context;
    return dynamic_cast<const Interface*>(current);
}

// The current context as an inspector reaches one of its interfaces.
template <class Interface>
const Interface& CurrentAs() {
    // Casting a null pointer gives null, so a missing context and a context that lacks the
    // interface end in the same exception below.
    const auto* found = dynamic_cast<const Interface*>(Get_Generic_Inspector_Context());
    if (found == nullptr) throw NoInspectorContext();
    return *found;
}

// The engine finds the interrupter and the power history by cross-casting the current context.
TEST(TarnelContextTest, TheEngineReachesItsTimingPortAndPowerHistory) {
    StopHelper helper;
    TarnelContext context(helper);
    const InspectorContext* current = &context;

    const auto* interrupter = dynamic_cast<const InspectorInterrupter*>(current);
    ASSERT_NE(interrupter, nullptr);
    helper.stop = true;
    EXPECT_FALSE(interrupter->TooSoon()); // a stop request ends the evaluation at once
    // The port passes this on to the helper, which counts it instead of throwing, so the call
    // returns.
    interrupter->ThrowInterruptingEvent();
    EXPECT_EQ(helper.messages, 1);

    const auto* power = dynamic_cast<const ClientPowerHistoryContext*>(current);
    ASSERT_NE(power, nullptr);
    // The interface is reachable although this context has no usable history: the question fails
    // with its own exception, not for want of the interface.
    EXPECT_THROW(power->GetTrackingWindow(), InvalidPowerHistory);
}

// The timer of the agent's context: evaluations end once the time-out has passed, and a zero
// interval lifts the limit; without a context there is nothing to limit.
TEST(TarnelContextTest, TheTimerLimitsTheAgentsContext) {
    {
        SleepClock clock;
        SleepingHelper helper(clock);
        TarnelContext context(helper, clock);
        const auto* interrupter = dynamic_cast<const InspectorInterrupter*>(
            static_cast<const InspectorContext*>(&context));
        ASSERT_NE(interrupter, nullptr);
        // No context is passed here. The call finds the living one by itself, so the context has
        // to be constructed first.
        TimingInspectorInterrupterPortSetTimer(TimeInterval::Second());
        // Two seconds pass against a limit of one, so TooSoon reaches the helper's control action,
        // which throws the int.
        clock.now += 2000000;
        EXPECT_THROW(interrupter->TooSoon(), int);
        TimingInspectorInterrupterPortSetTimer(TimeInterval());
        // The same two seconds that broke the limit before now pass without a throw.
        clock.now += 2000000;
        EXPECT_NO_THROW(interrupter->TooSoon());
    }
    // The block has ended and taken the context with it, so the call has nothing to set.
    EXPECT_THROW(TimingInspectorInterrupterPortSetTimer(TimeInterval::Second()),
                 NoAgentInspectorContext);
}

// Reaching an interface is not enough, for its slots are pointers that could still be null when an
// inspector calls through them. Some slots are compared with the exact function they have to hold,
// the others just with null.
TEST(TarnelContextTest, EveryInterfaceIsThereWithItsSlotsFilled) {
    StopHelper helper;
    TarnelContext context(helper);
    EXPECT_NE(Cast<InspectorActionContext>(context), nullptr);
    EXPECT_NE(Cast<PendingRestartInspectorContext>(context), nullptr);
    EXPECT_NE(Cast<AuthenticationContext>(context), nullptr);
    EXPECT_NE(Cast<WakeOnLanContext>(context), nullptr);
    EXPECT_NE(Cast<InspectorStatusContext>(context), nullptr);
    EXPECT_NE(Cast<InspectorTranscodeContext>(context), nullptr);

    const auto* analysis = Cast<InspectorAnalysisContext>(context);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->GetCurrentAnalysisData, &AnalysisManager::GetCurrentAnalysisData);

    const auto* yield = Cast<InspectorYieldContext>(context);
    ASSERT_NE(yield, nullptr);
    EXPECT_EQ(yield->YieldTimeSlice, &YieldTimeSliceLocal);
    EXPECT_EQ(yield->Trickle, &TrickleLocal);

    const auto* dravins = Cast<InspectorDravinContext>(context);
    ASSERT_NE(dravins, nullptr);
    EXPECT_NE(dravins->GetDravinProperties, nullptr);
    EXPECT_NE(dravins->GetDravinHeaderSize, nullptr);
    EXPECT_NE(dravins->GetDravinHeaderData, nullptr);
    EXPECT_NE(dravins->GetDravinHeader, nullptr);
    EXPECT_EQ(dravins->FilesMissing, &ContentAdviceList::ContextFilesMissing);
    EXPECT_EQ(dravins->GetEvaluatingDravinRelevance,
              &ContentAdviceList::ContextGetEvaluatingDravinRelevance);
    EXPECT_EQ(dravins->GetChangeCount, &ContentAdviceList::ContextGetChangeCount);
    EXPECT_NE(dravins->GetCurrentAnalysisProperties, nullptr);

    const auto* evaluation = Cast<InspectorEvaluationManagerContext>(context);
    ASSERT_NE(evaluation, nullptr);
    EXPECT_NE(evaluation->GetMaxCycleTimeInterval, nullptr);
    EXPECT_NE(evaluation->GetAvgCycleTimeInterval, nullptr);
    EXPECT_NE(evaluation->GetEvaluationTimeIntervals, nullptr);
    EXPECT_NE(evaluation->GetLastCommandTime, nullptr);
    EXPECT_NE(evaluation->GetTrackingLog, nullptr);
    EXPECT_NE(evaluation->GetLastReportTime, nullptr);

    EXPECT_NE(Cast<HostSelectorInspectorContext>(context), nullptr);
    EXPECT_NE(Cast<CloudInspectorContext>(context), nullptr);
    const auto* system = Cast<InspectorSystemContext>(context);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetInspectorSystemData, nullptr);

    const auto* sets = Cast<InspectorCharacterSetContext>(context);
    ASSERT_NE(sets, nullptr);
    EXPECT_NE(sets->GetReportSetName, nullptr);
    EXPECT_NE(sets->GetIANACharacterSets, nullptr);
    EXPECT_NE(Cast<InspectorPluginBlackListContext>(context)->GetBlackListedPlugins, nullptr);
}

// The evaluation context's slots are what SetEvalContext installs, but for the group lookup,
// which the advice list answers.
TEST(TarnelContextTest, TheEvaluationContextPartIsSetEvalContextsButForTheGroupLookup) {
    StopHelper helper;
    TarnelContext context(helper);
    // A plain context filled by SetEvalContext serves as the yardstick, so a change to what that
    // function installs needs no change here.
    EvalContext plain(nullptr);
    SetEvalContext(plain, false);

    const InspectorSiteContext& sites = context;
    const InspectorSiteContext& plainSites = plain;
    EXPECT_EQ(sites.GetGroupFromId, &ContentAdviceList::ContextGetGroupFromId);
    EXPECT_EQ(sites.GetSiteList, plainSites.GetSiteList);
    EXPECT_EQ(sites.GetCurrentSite, plainSites.GetCurrentSite);
    EXPECT_EQ(sites.GetCustomSiteName, plainSites.GetCustomSiteName);
    const InspectorStorageContext& storage = context;
    const InspectorStorageContext& plainStorage = plain;
    EXPECT_EQ(storage.GetStorageLocation, plainStorage.GetStorageLocation);
    EXPECT_EQ(storage.GetSiteAdviceLocation, plainStorage.GetSiteAdviceLocation);
    // The engine's interrupter and the port that TimingPort() returns are one object, so pacing
    // set through the port also governs an evaluation.
    EXPECT_EQ(context.Interrupter(), &context.TimingPort());
}

TEST(TarnelContextTest, ItIsTheAdviceListsReceiverContextWhileItLives) {
    StopHelper helper;
    {
        TarnelContext context(helper);
        // Construction alone publishes the context; the test does nothing else to set this static
        // pointer.
        EXPECT_EQ(AdviceListReceiver::context, static_cast<InspectorContext*>(&context));
    }
    // Destruction has to clear the pointer, or it would lead to an object that is gone.
    EXPECT_EQ(AdviceListReceiver::context, nullptr);
}

TEST(TarnelContextTest, ServicesWithNothingToTellGiveNothing) {
    StopHelper helper;
    TarnelContext context(helper);
    Testing::NothingTarnelServices services;
    ServicesScope scope(services);
    InspectorActionData action;
    EXPECT_FALSE(context.GetCurrentActionData(action));
    EXPECT_FALSE(context.IsAnyRestartPending());
    EXPECT_FALSE(context.IsRestartPending(U8("anything")));
    // With nothing pending even index 0 is out of range, and an exception says so because the
    // return value is the name itself.
    EXPECT_THROW(context.GetPendingRestartName(0), NoSuchObject);
    EXPECT_FALSE(context.IsAuthenticating());
    EXPECT_FALSE(context.HasCertificate());
    IPAddressUnified address;
    EXPECT_FALSE(context.GetAddress(address));
    InspectorDravinData dravin;
    EXPECT_FALSE(context.InspectorDravinContext::GetCurrentAnalysisProperties(&dravin));
    EXPECT_EQ(context.GetMaxCycleTimeInterval(), TimeInterval());
    // Index 12 is the last of the thirteen intervals, so the whole array has to be there even when
    // nothing was measured.
    EXPECT_EQ(context.GetEvaluationTimeIntervals()[12], TimeInterval());
    std::list<CopiedUString<UTF8>> plugins;
    // An entry from before shows that the call empties the list and does not merely leave it
    // alone.
    plugins.emplace_back(U8("stale"));
    context.InspectorPluginBlackListContext::GetBlackListedPlugins(plugins);
    EXPECT_TRUE(plugins.empty());
}

TEST(TarnelContextTest, PendingRestartsAreNamedIgnoringCaseOnlyWhileOneIsPending) {
    StopHelper helper;
    TarnelContext context(helper);
    FullServices services;
    ServicesScope scope(services);
    // The restart list is still empty, so even an empty name must not match.
    EXPECT_FALSE(context.IsRestartPending(U8("")));
    services.restarts = {"Reboot", "SMF-Refresh"};
    EXPECT_TRUE(context.IsAnyRestartPending());
    EXPECT_TRUE(context.IsRestartPending(U8("reboot")));
    EXPECT_TRUE(context.IsRestartPending(U8("smf-REFRESH")));
    // The whole name has to match: "Rebo" is just the beginning of "Reboot".
    EXPECT_FALSE(context.IsRestartPending(U8("Rebo")));
    // The index counts from 0 in the order of the services' list, so 1 is the second name and,
    // with two names, 2 is past the end.
    EXPECT_EQ(UTF8ToStd(context.GetPendingRestartName(1)), "SMF-Refresh");
    EXPECT_THROW(context.GetPendingRestartName(2), NoSuchObject);
}

TEST(TarnelContextTest, TheActionAndEvaluationManagerSlotsForwardToTheServices) {
    StopHelper helper;
    TarnelContext context(helper);
    FullServices services;
    ServicesScope scope(services);
    InspectorActionData action;
    // Makes the context current, which the free function below needs to find it; the calls made
    // directly on `context` would work without it.
    InspectorContextMaintainer current(&context);
    EXPECT_TRUE(Get_Inspector_Action_Context().GetCurrentActionData(action));
    EXPECT_EQ(action.localEncoding, 1);
    EXPECT_EQ(context.GetMaxCycleTimeInterval(), TimeInterval(9000000));
    EXPECT_EQ(context.GetAvgCycleTimeInterval(), TimeInterval(4000000));
    // Compares addresses, not contents: the slot hands on the services' own array, so that array
    // has to live as long as a caller reads it.
    EXPECT_EQ(context.GetEvaluationTimeIntervals(), services.intervals);
}

// The tracking-log slot lists the slowest evaluation phases that the timers recorded.
TEST(TarnelContextTest, TheTrackingLogIsTheEvaluationTimersRanking) {
    // Gives the timers their settings and their clock from memory. Storing and logging do nothing,
    // and `mark` moves by hand, so the recorded time can be compared exactly.
    struct InMemoryProfile : EvaluationTimerServices {
        std::uint32_t TrackingCount() override { return 2; }
        std::uint32_t TrackingCycleSeconds() override { return 0; }
        std::uint32_t TrackingMaxFiles() override { return 0; }
        FileLocation TrackingFile() override { return FileLocation(); }
        bool EvalLog() override { return false; }
        void StoreTrackingFile(const FileLocation&) override {}
        FileLocation StorageFolder() override { return FileLocation(); }
        Instant Now() override { return Instant::Now(); }
        TimeMark Mark() override { return TimeMark(mark); }
        void AgentLog(std::string_view) override {}
        void DebugMessage(std::string_view, std::string_view) override {}
        std::int64_t mark = 0;
    } profile;
    EvaluationTimerServices::Install(&profile);
    // The tracking is static and outlasts a test, so it is emptied here and once more at the end.
    ClientContentEvaluationTimer::ResetTracking();
    StopHelper helper;
    TarnelContext context(helper);
    {
        // The timer records its phase when it is destroyed at the end of the block, so the clock
        // has to move while it lives: from 0 to 2500000 microseconds, or 2.5 seconds.
        ClientContentEvaluationTimer timer("Evaluate Action State", "L");
        profile.mark += 2500000;
    }
    std::uint32_t count = 0;
    // `count` is filled in by the call. It has to be checked before log[0] is read, since the
    // pointer alone does not tell how many entries there are.
    const TrackingLogEntry* log = context.GetTrackingLog(count);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(log[0].elapsed, TimeInterval(2500000));
    // The timer's second argument comes first in the description, then a colon, then the first
    // argument.
    EXPECT_EQ(log[0].description, "L:Evaluate Action State");
    ClientContentEvaluationTimer::ResetTracking();
    // `profile` is a local object, so the installed pointer to it has to be cleared before the
    // test returns.
    EvaluationTimerServices::Install(nullptr);
}

// The yield callback sleeps 10 ms through the control manager every time, and the sleep counts
// into the port's total.
TEST(TarnelContextTest, YieldingSleepsTheYieldSleepThroughThePort) {
    SleepClock clock;
    SleepingHelper helper(clock);
    TarnelContext context(helper, clock);
    // YieldTimeSlice takes no argument and works on the current context, so without this it would
    // not reach the port.
    InspectorContextMaintainer current(&context);
    YieldTimeSlice();
    YieldTimeSlice();
    EXPECT_EQ(helper.slept, (std::vector<std::uint32_t>{10, 10}));
    // Two sleeps of 10 ms move the clock by 2 x 10000 microseconds. With a helper that leaves the
    // clock alone, the port would have no elapsed time to add.
    EXPECT_EQ(context.TimingPort().SleepTime(), TimeInterval(20000));
}

TEST(TarnelContextTest, TricklingSleepsOnlyWithTheFlagSetAndTheProcessTableAsking) {
    StopHelper helper;
    TarnelContext context(helper);
    FullServices services;
    ServicesScope scope(services);
    InspectorContextMaintainer current(&context);

    // Each condition is tried without the other before both hold: first the services ask while the
    // flag is clear, then the flag is set while they do not ask.
    services.trickle = true;
    Trickle(); // flag clear: nothing, whatever the process table says
    context.TimingPort().SetTrickle(true);
    services.trickle = false;
    Trickle(); // the process table does not want it
    EXPECT_TRUE(helper.slept.empty());
    services.trickle = true;
    Trickle();
    EXPECT_EQ(helper.slept, std::vector<std::uint32_t>{125}); // until a mode sets it
    // The port's setting is in microseconds and DoSleep takes milliseconds, so 32000 arrives as
    // 32. The earlier 125 stays in the record.
    context.TimingPort().SetSlowTrickleSleep(TimeInterval(32000));
    Trickle();
    EXPECT_EQ(helper.slept, (std::vector<std::uint32_t>{125, 32}));
}

// Until the evaluation manager sets its first mode the port paces as the idle defaults.
TEST(TarnelContextTest, ThePortStartsWithTheIdlePacing) {
    StopHelper helper;
    TarnelContext context(helper);
    const TimingInspectorInterrupterPort& port = context.TimingPort();
    // In microseconds: 480 ms of sleep for 10 ms of work, an interrupt interval of 5 seconds, a
    // trickle sleep of 125 ms and a yield sleep of 10 ms. The yield and trickle tests rely on the
    // last two when they expect 10 and 125, so a change of these defaults has to be made there as
    // well.
    EXPECT_EQ(port.SleepPerSlice(), TimeInterval(480000));
    EXPECT_EQ(port.WorkPerSlice(), TimeInterval(10000));
    EXPECT_EQ(port.InterruptInterval(), TimeInterval(5000000));
    EXPECT_TRUE(port.UsesCpuTime());
    EXPECT_FALSE(port.Trickle());
    EXPECT_EQ(port.SlowTrickleSleep(), TimeInterval(125000));
    EXPECT_EQ(port.YieldSleep(), TimeInterval(10000));
}

TEST(TarnelContextTest, YieldCallbacksDoNothingForAnotherContext) {
    StopHelper helper;
    // An EvalContext can be passed to the callbacks but is no TarnelContext, so they have to tell
    // the two apart before they reach for a timing port. A null context has to be let through in
    // the same way.
    EvalContext bare(nullptr);
    YieldTimeSliceLocal(&bare);
    TrickleLocal(&bare);
    YieldTimeSliceLocal(nullptr);
    EXPECT_TRUE(helper.slept.empty());
}

// Its text can be changed while it is published, which shows that the status is asked for anew at
// each call and not kept from the first.
class ProgressText : public UploadProgressSource {
public:
    std::string GetUploadProgress() const override { return text; }
    std::string text;
};

TEST(TarnelContextTest, TheUploadStatusIsThereOnlyWhileAnUploadManagerIsPublished) {
    StopHelper helper;
    TarnelContext context(helper);
    // A known text makes it visible that a refused call leaves the caller's string alone.
    AutoUString<UTF8> status = MakeUString(U8("untouched"));
    EXPECT_FALSE(context.GetUploadStatusString(status));
    EXPECT_EQ(UTF8ToStd(status), "untouched");
    ProgressText progress;
    progress.text = "Uploading file 3 of 7";
    {
        // The source is published for as long as this object lives; the end of the block withdraws
        // it. `progress` is declared outside, so it is still there when that happens.
        UploadManagerPublication publication(progress);
        ASSERT_TRUE(context.GetUploadStatusString(status));
        EXPECT_EQ(UTF8ToStd(status), "Uploading file 3 of 7");
        progress.text = "Done";
        ASSERT_TRUE(context.GetUploadStatusString(status));
        EXPECT_EQ(UTF8ToStd(status), "Done");
    }
    EXPECT_EQ(ClientInspectorStatusContext::uploadManager, nullptr);
    EXPECT_FALSE(context.GetUploadStatusString(status));
    // The refused call keeps the last text it gave, so a caller has to go by the return value and
    // not by the string.
    EXPECT_EQ(UTF8ToStd(status), "Done");
}

// The client inspectors end to end in the agent's context, in both locales.
class TarnelClientAnswers : public testing::TestWithParam<const char*> {
protected:
    // GTEST_SKIP returns from here at once, before a location or services are set. TearDown still
    // runs after a skip, so its steps must not depend on the ones below.
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        folder.WriteFile("ZELClient", "agent");
        // The tests expect this file's name as the name of the client, so the location is set
        // before a question can be asked.
        StoragePath::SetExecutableLocation(FileLocation(StdToUTF8Ref(folder.Child("ZELClient"))));
        ResetClientForTesting();
        TarnelServices::Install(&services);
    }
    void TearDown() override {
        // The services are a member of the fixture and go with it, so the pointer is cleared while
        // they still exist.
        TarnelServices::Install(nullptr);
        ResetClientForTesting();
    }
    // Evaluates in the fixture's own context. A failure comes back as text, such as "evaluate:
    // MissingTarnelServices", so the tests compare failures like answers.
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    ScopedLocale locale;
    TemporaryFolder folder;
    StopHelper helper;
    // Members are constructed in the order of their declaration and destroyed in reverse. The
    // context is built on `helper`, so it has to stay below it.
    TarnelContext context{helper};
    FullServices services;
};

// The system data, the selected relay and the cloud context, as inspectors cross-cast to them.
TEST(TarnelContextRowsTest, TheSystemRelayAndCloudRowsAsInspectorsReachThem) {
    struct RowServices : Testing::NothingTarnelServices {
        bool GetInspectorSystemData(InspectorSystemData* data) override {
            // Answers false for a null target instead of writing through it; the test passes null
            // to see that both pointer and answer go through unchanged.
            if (data == nullptr) return false;
            data->ActionLockController = 1;
            return true;
        }
        bool GetCloudDataRefresh() override { return refresh; }
        void ClearCloudDataRefresh() override { refresh = false; }
        // Starts set, so that the test can see it being cleared by way of the context.
        bool refresh = true;
    } services;
    StopHelper helper;
    TarnelContext context(helper);
    InspectorContextMaintainer current(&context);

    InspectorSystemData data;
    // Differs from the 1 that the services write, so the later check proves that the data was
    // filled in.
    data.ActionLockController = 2;
    const InspectorSystemContext& system = CurrentAs<InspectorSystemContext>();
    // Missing services are an exception here, unlike services that have nothing to tell, which
    // answer false. The scope is therefore opened after this check.
    EXPECT_THROW(system.GetInspectorSystemData(&data), MissingTarnelServices);
    ServicesScope scope(services);
    ASSERT_TRUE(system.GetInspectorSystemData(&data));
    EXPECT_EQ(data.ActionLockController, 1u);
    EXPECT_FALSE(system.GetInspectorSystemData(nullptr));

    HostSelectorEntry first, second;
    first.hostName = "relay-a";
    second.hostName = "relay-b";
    second.distanceLow = 2;
    SetSelectedHostSelectorEntry(first);
    SetSelectedHostSelectorEntry(second);
    // Taken as a reference and kept over the next change of the selection. A copy would still hold
    // "relay-b" at the end.
    const HostSelectorEntry& selected = CurrentAs<HostSelectorInspectorContext>().SelectedHost();
    EXPECT_EQ(selected.hostName, "relay-b");
    EXPECT_EQ(selected.distanceLow, 2);
    // The selection is not tied to the context, so this also keeps "relay-b" from staying selected
    // after the test.
    SetSelectedHostSelectorEntry(HostSelectorEntry());
    EXPECT_TRUE(selected.hostName.empty()); // the reference follows the selection

    const CloudInspectorContext& cloud = CurrentAs<CloudInspectorContext>();
    EXPECT_NE(dynamic_cast<const ClientCloudContext*>(&cloud), nullptr);
    EXPECT_TRUE(cloud.GetCloudDataRefresh());
    const CloudData answer = cloud.GetCloudInspectorData(CloudProviderName::Other);
    EXPECT_EQ(answer.provider, CloudProviderName::Other);
    // For this provider the document is an empty JSON object and not an empty text, so it can
    // still be parsed.
    EXPECT_EQ(answer.document, "{}");
    // The flag was true before the data was fetched. ClearCloudDataRefresh is what resets it, so
    // one request for a refresh is not answered twice.
    EXPECT_FALSE(cloud.GetCloudDataRefresh());
}

// The companion-agent row: without a view no companion; with one, every answer is the view's.
TEST(TarnelContextRowsTest, TheCompanionAgentRowAnswersThroughTheInstalledView) {
    // Its answers differ from those given without a view, such as 3 against -1025 and version 2
    // against 0, so each check shows which side replied.
    struct View : CompanionAgentInspectorContext {
        bool IsAgentActive() const override { return true; }
        bool IsQuarantineCapable() const override { return true; }
        bool IsQuarantined() const override { return true; }
        bool GetQuarantineState(std::string& text) const override {
            text = "Tarnel";
            return true;
        }
        int GetQuarantineLastExitCode() const override { return 3; }
        bool ExistAgentInterface(const std::string& product) const override {
            return product == "Test";
        }
        bool ExistAgentInterfaceCap(const std::string& product, const std::string& capability,
                                    std::string& value) const override {
            // Cleared before the comparison, so `value` is changed even when the answer is false.
            value.clear();
            return product == "Test" && capability == "quarantine";
        }
        // The state of the walk lies in the caller's iterator: this fills the products and goes to
        // position 0. With one product the walk is finished at position 1.
        void StartAgentInterface(CompanionAgentInterfaceIterator& iterator) const override {
            iterator.products = {"Test"};
            iterator.at = 0;
        }
        bool FinishedAgentInterface(const CompanionAgentInterfaceIterator& it) const override {
            return it.at >= it.products.size();
        }
        void SetCapabilityStringsIterators(const std::string&, std::vector<std::string>& list,
                                           bool& flag) const override {
            list = {"quarantine"};
            flag = false;
        }
        std::uint32_t GetEffectiveInterfaceVersionMax() const override { return 2; }
    } view;
    StopHelper helper;
    TarnelContext context(helper);
    InspectorContextMaintainer current(&context);
    // Fetched once, before a view is installed, and used to the end: the same object has to follow
    // the view as it comes and goes.
    const CompanionAgentInspectorContext& companion = CurrentAs<CompanionAgentInspectorContext>();

    // Known contents tell which arguments are written to. Without a view, text, list and flag have
    // to stay as they are.
    std::string text = "untouched", value = "untouched";
    std::vector<std::string> list = {"untouched"};
    bool flag = true;
    CompanionAgentInterfaceIterator walk;
    // A product left in the iterator would make the walk look unfinished, so starting it has to
    // deal with old contents even when there is no companion.
    walk.products = {"stale"};
    EXPECT_FALSE(companion.IsAgentActive());
    EXPECT_FALSE(companion.IsQuarantineCapable());
    EXPECT_FALSE(companion.IsQuarantined());
    EXPECT_FALSE(companion.GetQuarantineState(text));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(companion.GetQuarantineLastExitCode(), -1025);
    EXPECT_FALSE(companion.ExistAgentInterface("Test"));
    EXPECT_FALSE(companion.ExistAgentInterfaceCap("Test", "quarantine", value));
    companion.StartAgentInterface(walk);
    EXPECT_TRUE(companion.FinishedAgentInterface(walk));
    companion.SetCapabilityStringsIterators("Test", list, flag);
    EXPECT_EQ(list, std::vector<std::string>{"untouched"});
    EXPECT_TRUE(flag);
    EXPECT_EQ(companion.GetEffectiveInterfaceVersionMax(), 0u);

    ClientA2AContext::Install(&view);
    EXPECT_TRUE(ClientA2AContext::IsInstalled());
    EXPECT_TRUE(companion.IsAgentActive());
    EXPECT_TRUE(companion.IsQuarantineCapable());
    EXPECT_TRUE(companion.IsQuarantined());
    EXPECT_TRUE(companion.GetQuarantineState(text));
    EXPECT_EQ(text, "Tarnel");
    EXPECT_EQ(companion.GetQuarantineLastExitCode(), 3);
    EXPECT_TRUE(companion.ExistAgentInterface("Test"));
    EXPECT_TRUE(companion.ExistAgentInterfaceCap("Test", "quarantine", value));
    EXPECT_EQ(value, "");
    companion.StartAgentInterface(walk);
    ASSERT_FALSE(companion.FinishedAgentInterface(walk));
    EXPECT_EQ(walk.Product(), "Test");
    companion.SetCapabilityStringsIterators("Test", list, flag);
    EXPECT_EQ(list, std::vector<std::string>{"quarantine"});
    EXPECT_FALSE(flag);
    EXPECT_EQ(companion.GetEffectiveInterfaceVersionMax(), 2u);
    // The view is a local object, so it is uninstalled before the test ends; the last check shows
    // that the row then falls back to having no companion.
    ClientA2AContext::Install(nullptr);
    EXPECT_FALSE(companion.IsAgentActive());
}

// Services that hand over a certificate made here, and count what they made.
class CertificateServices : public Testing::NothingTarnelServices {
public:
    // Makes a new certificate at each call and counts it, so the test can tell how often the
    // context asked.
    AutoX509 AuthenticationCertificate() override {
        ++made;
        AutoX509 certificate = CreateX509();
        if (withSerial) {
            // A serial number alone: not empty, but with nothing to digest.
            ASN1_INTEGER* serial = Crypto().ASN1_INTEGER_new();
            Crypto().ASN1_INTEGER_set(serial, 7);
            // X509_set_serialNumber stores a copy, so the integer made here still has to be freed
            // afterwards.
            Crypto().X509_set_serialNumber(certificate.Get(), serial);
            Crypto().ASN1_INTEGER_free(serial);
        }
        return certificate;
    }
    bool withSerial = false;
    int made = 0;
};

// Before enrolment the certificate is an empty one, described without a failure; a certificate
// whose fields cannot be read fails, and its duplicate is freed on that path too (the leak check
// of the sanitizer build tells).
TEST(TarnelContextRowsTest, TheClientCertificateIsDescribedFromAFreedDuplicate) {
    StopHelper helper;
    TarnelContext context(helper);
    {
        Testing::NothingTarnelServices nothing;
        ServicesScope scope(nothing);
        const InspectorCertificateData none = context.GetAuthenticationCertificate();
        // X.509 stores version 1 as the number 0, so a certificate without fields reads as version
        // 1. Its serial number likewise reads as 0.
        EXPECT_EQ(none.version, 1);
        EXPECT_EQ(none.serialNumber, "0");
        EXPECT_TRUE(none.sha1.empty());
        EXPECT_TRUE(none.subject.empty());
        EXPECT_TRUE(none.issuer.empty());
        EXPECT_FALSE(none.hasCommonName);
        EXPECT_FALSE(context.HasCertificate());
    }

    CertificateServices services;
    ServicesScope scope(services);
    // withSerial is still false, so this certificate is an empty one and is described like the one
    // before enrolment.
    EXPECT_EQ(context.GetAuthenticationCertificate().serialNumber, "0");
    services.withSerial = true;
    // With a serial number the certificate no longer passes as empty, so the description goes on
    // to fields that cannot be read and throws.
    EXPECT_THROW(context.GetAuthenticationCertificate(), DebuggableException);
    // One for each of the two calls above, the failing one included: a description asks for the
    // certificate once.
    EXPECT_EQ(services.made, 2);
}

TEST_P(TarnelClientAnswers, TheClientReadsTheAgentsServices) {
    EXPECT_EQ(Answer("name of client"), "ZELClient");
    EXPECT_EQ(Answer("authenticating of client"), "True");
    EXPECT_EQ(Answer("exists certificate of client"), "False");
    // The services count microseconds from the start of 1970: 1000000 is one second after it, and
    // 1700000000 seconds give the November time below. The English day and month names are
    // expected in both locales.
    EXPECT_EQ(Answer("last command time of client"), "Thu, 01 Jan 1970 00:00:01 +0000");
    EXPECT_EQ(Answer("last report time of client"), "Tue, 14 Nov 2023 22:13:20 +0000");
    // Several values come back as one text, joined by "; " in the order in which the services
    // listed them.
    EXPECT_EQ(Answer("banned prefetch plugins of client"), "fetchy; grabby");
}

TEST_P(TarnelClientAnswers, TheRegistrationAddressComesFromTheStoredAdapterText) {
    // The adapter text is still empty, which means no address and not an error.
    EXPECT_EQ(Answer("exists registration address of client"), "False");
    // The fields are parted by underscores. The answers below take the hardware address from the
    // first, the subnet from the second without its "/24", and the address from the third.
    services.adapter = "00-11-22-33-44-55_192.168.10.0/24_192.168.10.37_1";
    EXPECT_EQ(Answer("registration address of client"), "192.168.10.37");
    EXPECT_EQ(Answer("registration subnet address of client"), "192.168.10.0");
    EXPECT_EQ(Answer("registration mac address of client"), "00-11-22-33-44-55");
}

// Nothing stands in for the agent's services: without them the answers fail, naming why.
TEST_P(TarnelClientAnswers, WithoutServicesTheClientsAnswersFail) {
    // Undoes what SetUp installed, so the context is current but has nobody to ask.
    TarnelServices::Install(nullptr);
    // One of the questions begins with "exists": missing services must surface as an error there
    // too, and not pass for a plain False.
    for (const char* text : {"authenticating of client", "exists last command time of client",
                             "number of banned prefetch plugins of client"})
        EXPECT_EQ(Answer(text), "evaluate: MissingTarnelServices") << text;
}

// Runs the fixture's tests once for each locale; where one is not installed, SetUp skips them.
INSTANTIATE_TEST_SUITE_P(Locales, TarnelClientAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
