// Automatic-gather runs over real sites: which sites a run visits, the schedule it leaves after a
// success or a failure, a corrupt site, and, against the loopback relay, the synchronisation log
// lines of a real gather. Under the C and C.UTF-8 locales.
#include "agent/control/gather/GatherManager.h"
#include "agent/control/gather/tests/FakeGatherServices.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteDataRecords.h"
#include "agent/sites/SiteMap.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/Gather.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Testing::LoopbackRelay;

// Gives the display path as a std::string, the form mkdir, std::filesystem and std::ofstream take
// here.
std::string RunPath(const FileLocation& location) {
    return UTF8ToStd(location.GetDisplayPath().Ref());
}

// MarkForAutomaticGather sets the not-before time from the wall clock, which the test's clock (in
// 1970) lies before: the tests clear it after marking.

// The fake services with a synchronisation the test scripts (or the real one).
class RunServices : public FakeGatherServices {
public:
    // The name goes into synced before the script runs, so a visit that fails or finds a corrupt
    // site is recorded too. The list holds copies of the names and stays usable after the site
    // itself is deleted. With sync left empty the call goes on to the base class, which is how the
    // relay test gets its real gather.
    TransportStatus SyncSite(Site& site, const FileLocation& masthead, const URL& gatherUrl,
                             AuthenticationHandler& auth) override {
        synced.push_back(UTF8ToStd(site.Name()));
        if (!sync) return FakeGatherServices::SyncSite(site, masthead, gatherUrl, auth);
        return sync(site);
    }
    // A test that leaves gatherUrl empty gets the base class's URL. The relay test fills it in,
    // because the address it must reach is known only once the relay is running.
    void BuildGatherUrl(bool actionSite, const URL& siteUrl, URL& out) override {
        if (gatherUrl.empty())
            FakeGatherServices::BuildGatherUrl(actionSite, siteUrl, out);
        else
            out = URL(StdToUTF8Ref(gatherUrl));
    }
    void ForgetMasterActionSite() override { ++forgotten; }
    // Counts visited sites instead of time, so the stopping point is exact: with stopAfter at 1
    // the answer turns true once the first name is in synced. A negative value switches the stop
    // off, while 0 would ask for a stop before the first site.
    bool StopRequested() override {
        return stopAfter >= 0 && static_cast<int>(synced.size()) >= stopAfter;
    }
    // Returns the flag's previous value while setting it: the first call gives false, and a second
    // call before ClearBusy gives true. A run that ended without ClearBusy would leave busy set
    // for the tests to see.
    bool SetBusy() override { return std::exchange(busy, true); }
    void ClearBusy() override { busy = false; }
    bool AccelerateForUI() override { return accelerate; }
    bool SkipForChildUI() override { return skip; }
    void ResetSkipForChildUI() override { ++throttleResets; }
    // Goes up here and down in RestoreCredentials, so 0 after a run means the two calls were
    // balanced, also when the run ended early.
    void UseClientCredentials(AuthenticationHandler&) override { ++credentialsInUse; }
    void RestoreCredentials(AuthenticationHandler&) override { --credentialsInUse; }
    void RestartEvaluation() override { ++restarts; }
    // Index 0 is written even when the answer is false. It fits OneActionAdviceList, whose one
    // entry is the running action.
    bool GetActionOfInterestIndex(std::uint32_t& index) override {
        index = 0;
        return actionOfInterest;
    }
    // Counts the request and leaves actionOfInterest alone, so the fake goes on reporting a
    // running action after a stop. The staged-content test relies on this to make several checks
    // in a row.
    void StopActiveAction(bool) override { ++actionStops; }
    void GatherAfterAction() override { ++gatherAfterAction; }
    bool IsActionOriginSite(const Site&) override { return originSite; }
    void SetFullReportNeeded(bool needed) override { fullReport = needed; }

    // An empty function selects the base class's SyncSite; a filled one replaces the whole
    // synchronisation, including the site's FinishedSync call.
    std::function<TransportStatus(Site&)> sync;
    std::vector<std::string> synced;
    int stopAfter = -1;
    bool busy = false, accelerate = false, skip = false;
    int throttleResets = 0, credentialsInUse = 0, restarts = 0;
    bool actionOfInterest = false, originSite = false;
    int actionStops = 0, gatherAfterAction = 0;
    std::string gatherUrl;
    int forgotten = 0;
    bool fullReport = false;
};

// An advice list without messages.
class EmptyAdviceList final : public AdviceList {
public:
    std::uint32_t Count() const override { return 0; }
    // With a Count of 0 no index is valid, so a lookup throws instead of returning a reference to
    // nothing.
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return false; }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
};

// Tells the site of the outcome before returning the matching status. A script that replaces
// SyncSite has to do both itself, since the base class's code does not run.
TransportStatus Succeeded(Site& site) {
    site.FinishedSync(true);
    return TransportStatus::Success();
}

// The failing counterpart: FinishedSync(false) goes with a server-not-available status, so that
// the site's own record and the status the run receives agree.
TransportStatus Failed(Site& site) {
    site.FinishedSync(false);
    return TransportStatus(TransportStatus::StatusServerNotAvailable);
}

// Fixture for whole runs of the process-wide GatherManager. The manager's services, the site list,
// the site map, the storage path and the advice list are reached through static functions or
// singletons, so SetUp points them at this fixture's objects and TearDown detaches them again. The
// parameter is the locale name.
class GatherRunTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a setup that stopped at this line.
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        StoragePath::Reset();
        // Storage lies in a temporary folder owned by the fixture, so site files and the site
        // database of one test are not met by the next. The data folder inside it is created by
        // hand just below.
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage_.Path())));
        ::mkdir(RunPath(StoragePath::GetDataLocation()).c_str(), 0700);
        // The advice list and the services are installed by address and belong to the fixture, so
        // they must be taken out again before the fixture is destroyed.
        AdviceList::Install(&advice_);
        GatherManager::The().SetServices(&services_);
    }
    // Undoes the global setup while the fixture's members are still alive. The sites are destroyed
    // while the advice list, the site map and the site database are still in place, and the
    // storage path is reset after the database is closed.
    void TearDown() override {
        GatherManager::The().SetServices(nullptr);
        // Replaces hooks a test may have installed. Those of the relay test capture a local vector
        // that is already gone when TearDown runs.
        SetSiteGatherHooks({});
        Site::DestroyAll();
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        X509RevocationStore::The().Clear();
    }

    // The caller gets a plain pointer and does not delete it: TearDown frees the sites through
    // Site::DestroyAll. The result can be null, which is why the tests assert on it before use.
    Site* MakeSite(const std::string& url, const std::string& name, bool master) {
        SiteType type;
        if (master) type.SetMasterActionType();
        return Site::CreateSite(type, URL(StdToUTF8Ref(url)), StdToUTF8Ref(name), U8("a@b"));
    }

    Testing::ScopedLocale locale_;
    Testing::TemporaryFolder storage_;
    EmptyAdviceList advice_;
    AuthenticationHandler auth_;
    // googletest builds a new fixture for each test, so the counters, the logs and the scripted
    // answers start afresh, although the manager that uses them is shared.
    RunServices services_;
    GatherManager& manager_ = GatherManager::The();
};

TEST_P(GatherRunTest, ScheduleOptionTwoIsGatheredOnlyByForcedRuns) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    ASSERT_NE(master, nullptr);
    master->m_scheduleOption = 2;
    // Ten seconds behind matters for the forced run: option 2 gives an action site an interval of
    // 1 second when forced, so the site is due and ten periods late.
    master->m_statistics.lastScheduled = services_.now - TimeInterval(10 * cSecond);
    master->m_gatherDueTime = Instant();
    services_.sync = Succeeded;
    // Puts the last check at time zero, far more than a minute before the fake clock, so the
    // one-minute gate cannot be why the unforced run visits nothing. What remains is the schedule
    // option.
    manager_.SetLastGatherCheck(Instant());
    EXPECT_FALSE(manager_.AutomaticGather(false, auth_));
    EXPECT_TRUE(services_.synced.empty());
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.synced, std::vector<std::string>{"actionsite"});
    // Ten 1-second periods behind: more than 5, so the base is now.
    EXPECT_EQ(master->m_statistics.lastScheduled, services_.now);
}

TEST_P(GatherRunTest, SuccessKeepsTheGridAndFailuresBackOff) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    ASSERT_NE(master, nullptr);
    master->m_publisherRepeat = 600;
    // The base lies 1820 seconds back: three whole periods of 600 and 20 seconds more. Three
    // missed periods are within the limit of five, so the new base is base + 1800, which is 20
    // seconds before now, and the site keeps its rhythm.
    const Instant base = services_.now - TimeInterval((3 * 600 + 20) * cSecond);
    master->m_statistics.lastScheduled = base;
    master->m_gatherDueTime = Instant();
    services_.sync = Succeeded;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(master->m_statistics.lastScheduled, base + TimeInterval(3 * 600 * cSecond));

    // Each failure pushes the not-before time further; the site is marked so it is due.
    services_.sync = Failed;
    // The third failure reaches the 1800-second ceiling and the fourth stays there.
    for (const std::int64_t delay : {60, 300, 1800, 1800}) {
        master->MarkForAutomaticGather();
        // synced already holds the one successful visit, so subtracting 1 gives 0, 1, 2 and 3 in
        // the four rounds. The failed synchronisation then counts once more, and the delays are
        // those for 1, 2, 3 and 4 failures: 60, 300, 1800 and 1800 seconds.
        master->m_statistics.failuresCount =
            static_cast<std::uint32_t>(services_.synced.size()) - 1;
        master->m_gatherDueTime = Instant();
        // The return value does not tell success from failure: it is false here as it was for the
        // successful run above. The outcome has to be read from the site's not-before time.
        EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
        EXPECT_EQ(master->m_gatherDueTime, services_.now + TimeInterval(delay * cSecond)) << delay;
    }

    // A non-timer retry after a failure clears the flag without a delay.
    master->MarkForAutomaticGather();
    master->m_gatherDueTime = Instant();
    // The failing script is still in place, so this synchronisation fails as well. Without the
    // trigger the not-before time would move to now plus a delay; here it keeps its cleared value,
    // and the flag is used up by the run.
    manager_.TriggerNonTimerRetry();
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_FALSE(master->m_nonTimerRetry);
    EXPECT_EQ(master->m_gatherDueTime, Instant());
}

TEST_P(GatherRunTest, TheScheduleIsSavedWithTheSite) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    Site* other = MakeSite("http://relay.example/sites/content", "content", false);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    // A base equal to now means the action site is not due, so even a forced run passes it over
    // and visits just the content site.
    master->m_statistics.lastScheduled = services_.now;
    other->m_publisherRepeat = 600;
    // One whole period of 600 seconds has passed and 20 seconds more, so the new base is now minus
    // 20 seconds. That differs from both the old base and now, so the stored row shows which of
    // them was saved.
    other->m_statistics.lastScheduled = services_.now - TimeInterval(620 * cSecond);
    other->m_gatherDueTime = Instant();
    services_.sync = Succeeded;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.synced, std::vector<std::string>{"content"});
    // The stored row is the site's own, at its site-map position, with the new base.
    SiteDataInfo row;
    ASSERT_TRUE(ReadSiteDataInfo(Site::GetSiteDataDb(), U8("content"), row));
    EXPECT_EQ(row.position, SiteMapHolder::SearchForSiteName(U8("content"))->position);
    // The row counts seconds and Instant counts microseconds. The value is widened to 64 bits
    // before the multiplication because the product is large: with the clock at 1000000 seconds,
    // 999980 seconds become 999980000000 microseconds.
    EXPECT_EQ(std::int64_t{row.lastScheduled} * cSecond,
              (services_.now - TimeInterval(20 * cSecond)).Microseconds());
}

TEST_P(GatherRunTest, FarNotBeforeIsPulledBackAndTheSiteWaits) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    ASSERT_NE(master, nullptr);
    master->m_statistics.lastScheduled = Instant();
    // Two hours ahead is beyond the 30 minutes a not-before time may lie in the future, so the run
    // pulls it back to one second from now. The site is still held in this run and can go in a
    // later one.
    master->m_gatherDueTime = services_.now + TimeInterval(7200 * cSecond);
    // A set retry flag would let the site past its not-before time, and the wait could not be
    // observed.
    master->m_nonTimerRetry = false;
    services_.sync = Succeeded;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_TRUE(services_.synced.empty());
    EXPECT_EQ(master->m_gatherDueTime, services_.now + TimeInterval(cSecond));
}

TEST_P(GatherRunTest, CorruptMasterActionSiteIsDeletedAndTheRunReturnsTrue) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    ASSERT_NE(master, nullptr);
    master->MarkForAutomaticGather();
    master->m_gatherDueTime = Instant();
    // Returns the corrupt status without calling FinishedSync, so what follows comes from the
    // run's handling of that status.
    services_.sync = [](Site&) {
        return TransportStatus(TransportStatus::StatusSiteDataCorrupted);
    };
    // The run deletes the site, so master dangles from here on. The checks below use the services
    // and the static site list, not the pointer.
    EXPECT_TRUE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.forgotten, 1);
    EXPECT_TRUE(services_.fullReport);
    // The list is empty because the deleted action site was the only one made.
    EXPECT_EQ(Site::m_list, nullptr);
    EXPECT_EQ(services_.debugLog.back(), "Fatal error gathering from site, site deleted.");
}

TEST_P(GatherRunTest, NonAsciiLocatorIsLoggedAndTheScheduleStillMovesOn) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    // The escaped bytes C3 A9 are the UTF-8 form of an accented e. The log line expected below has
    // them percent-encoded in lower case, so it is not a plain copy of this text.
    Site* other = MakeSite("http://relay.example/sites/caf%C3%A9", "cafe", false);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    master->m_statistics.lastScheduled = services_.now;
    other->m_statistics.lastScheduled = Instant();
    other->m_gatherDueTime = Instant();
    services_.sync = Succeeded;
    // The locator is logged as part of the run. An exception from the text conversion would leave
    // the run early, and the schedule check at the end shows that the base has moved on.
    EXPECT_NO_THROW(EXPECT_FALSE(manager_.AutomaticGather(true, auth_)));
    EXPECT_EQ(services_.synced, std::vector<std::string>{"cafe"});
    EXPECT_EQ(services_.agentLog.back(), "Successful Synchronization with site 'cafe' (version 0) "
                                         "- 'http://relay.example/sites/caf%c3%a9'");
    EXPECT_EQ(other->m_statistics.lastScheduled, services_.now);
}

TEST_P(GatherRunTest, EpochChangeEndsTheRunForAClientReset) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    Site* other = MakeSite("http://relay.example/sites/content", "content", false);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    // Both sites are due, so the missing visit to the content site can be put down to the epoch
    // change and not to its schedule.
    for (Site* site : {master, other}) {
        site->m_statistics.lastScheduled = Instant();
        site->m_gatherDueTime = Instant();
    }
    std::filesystem::create_directories(RunPath(master->m_gatherFolder));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the run reads it. Binary mode keeps the CR LF as written.
    std::ofstream(RunPath(master->m_gatherFolder) + "/ActionSiteEpoch.txt", std::ios::binary)
        << "E2\r\n";
    // The stored form is the first line up to the line feed, with its carriage return. A value
    // without it would already differ from what is read from a CR LF file.
    services_.storedEpoch = "E1\r";
    // Calls the manager's real conflict check with an empty file list and hands its status back to
    // the run. No action is running in this test, so the epoch file is what decides.
    services_.sync = [this](Site& site) {
        bool newVersion = false;
        const STDFileList list(AllFileKinds, nullptr);
        return manager_.CheckForActionConflict(list, site, newVersion);
    };
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.synced, std::vector<std::string>{"actionsite"});
    EXPECT_EQ(services_.softResets, 1);
    EXPECT_EQ(services_.storedEpoch, std::optional<std::string>("E2\r"));
    // A run cut short by the reset still clears the busy flag and gives the credentials back.
    EXPECT_FALSE(services_.busy);
    EXPECT_EQ(services_.credentialsInUse, 0);
}

TEST_P(GatherRunTest, StopsThrottleAndFlagsOfARun) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    Site* other = MakeSite("http://relay.example/sites/content", "content", false);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    // Has to be called before each run, since a successful visit moves a site's base to a later
    // time and could leave it not due.
    const auto due = [&] {
        for (Site* site : {master, other}) {
            site->m_statistics.lastScheduled = Instant();
            site->m_gatherDueTime = Instant();
        }
    };
    // Sets the gather-after-action bit in the visited site before reporting success, so each visit
    // leaves a request to restart evaluation.
    services_.sync = [](Site& site) {
        site.SetActionAfterGather(1);
        return Succeeded(site);
    };

    // A stop request ends the run between sites.
    due();
    services_.stopAfter = 1;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.synced, std::vector<std::string>{"actionsite"});
    // The visited site asked for a restart, but a run that is stopped does not act on it.
    EXPECT_EQ(services_.restarts, 0);
    services_.stopAfter = -1;

    // Hurrying for a user interface: the throttle's skip ends the run before the first site.
    due();
    // Forgets the visit of the stopped run, so that an empty list below speaks for this run alone.
    services_.synced.clear();
    services_.accelerate = services_.skip = true;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_TRUE(services_.synced.empty());
    services_.accelerate = services_.skip = false;

    // A whole run: both sites, the throttle reset, the busy flag and credentials restored, and
    // the gather-after-action bit restarts evaluation once and is cleared.
    due();
    // The counter runs through the whole test and the earlier runs may have raised it, so the
    // difference is compared instead of the total.
    const int resetsBefore = services_.throttleResets;
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    EXPECT_EQ(services_.synced, (std::vector<std::string>{"actionsite", "content"}));
    EXPECT_EQ(services_.throttleResets - resetsBefore, 2);
    EXPECT_FALSE(services_.busy);
    EXPECT_EQ(services_.credentialsInUse, 0);
    // This is a total for all three runs, so it also shows that the skipped run restarted nothing.
    // Two sites carried the bit, yet evaluation restarted once.
    EXPECT_EQ(services_.restarts, 1);
    EXPECT_EQ(master->m_afterGatherActions, 0u);
    EXPECT_EQ(other->m_afterGatherActions, 0u);
}

// An advice list whose one entry is the running action's message.
class OneActionAdviceList final : public AdviceList {
public:
    // The last argument, 42, is the identifier that the staged file is searched for: a staged
    // X-Dravin-Id of 42 counts as the running message, 43 does not.
    explicit OneActionAdviceList(MessageFile& file)
        : entry(file, 0, MessageLocation::Range{}, 0, InspectionFingerprint::Opaque(), 42) {}
    std::uint32_t Count() const override { return 1; }
    MessageLocation& operator[](std::uint32_t) override { return entry; }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return true; }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
    MessageLocation entry;
};

TEST_P(GatherRunTest, RunningActionHoldsOrStopsByItsStagedContent) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    ASSERT_NE(master, nullptr);
    MessageFile* file = master->AddMessageFile(master->m_siteFolder.Child(U8("Action1.zqv")));
    ASSERT_NE(file, nullptr);
    OneActionAdviceList advice(*file);
    // The list is a local object, so the fixture's own list must be installed again before the
    // body ends. The checks from here to that line are EXPECTs, which do not return early, so the
    // restoring line is reached.
    AdviceList::Install(&advice);
    services_.actionOfInterest = true;
    services_.storedEpoch = "";
    std::filesystem::create_directories(RunPath(master->m_gatherFolder));
    const std::string staged = RunPath(master->m_gatherFolder) + "/Action1.zqv";

    STDFileList without(AllFileKinds, nullptr);
    STDFileList with(AllFileKinds, nullptr);
    // The item has the same name as the site's message file but lies in a list of the new version,
    // which stands for an action file that is being replaced.
    with.AddItem(STDFileItem(master->m_siteFolder.Child(U8("Action1.zqv")), U8("Action1.zqv"),
                             Instant(), 10, ManyVersion(), ManyVersion()));
    bool newVersion = false;
    // Gives just the status code. The lists differ between calls, while the stage folder, the
    // origin flag and the counters carry over from one check to the next, so the order of the
    // checks matters.
    const auto check = [&](const STDFileList& list) {
        return manager_.CheckForActionConflict(list, *master, newVersion).Code();
    };

    // The file leaves the list: the action stops and the gather goes on.
    EXPECT_EQ(check(without), TransportStatus::StatusSuccess);
    EXPECT_EQ(services_.actionStops, 1);

    // Replaced but not staged yet: held only when the site is the action's origin.
    EXPECT_EQ(check(with), TransportStatus::StatusSuccess);
    services_.originSite = true;
    EXPECT_EQ(check(with), TransportStatus::StatusActionPreventsGather);
    // Holding the gather also asks for another one after the action ends, so the new content is
    // put off and not lost.
    EXPECT_EQ(services_.gatherAfterAction, 1);

    // Staged with the running message: held; staged without it: the action stops.
    std::ofstream(staged, std::ios::binary) << "X-Dravin-Id: 42\r\n\r\nrun\r\n";
    EXPECT_EQ(check(with), TransportStatus::StatusActionPreventsGather);
    EXPECT_EQ(services_.gatherAfterAction, 2);
    // Truncation removes the message with identifier 42, leaving 43 as the file's sole content.
    // The origin flag is still true, yet the gather goes on: once a staged file exists, its
    // content decides, not the origin.
    std::ofstream(staged, std::ios::binary | std::ios::trunc) << "X-Dravin-Id: 43\r\n\r\nx\r\n";
    EXPECT_EQ(check(with), TransportStatus::StatusSuccess);
    EXPECT_EQ(services_.actionStops, 2);
    AdviceList::Install(&advice_);
}

TEST_P(GatherRunTest, GatherCommandsMatchSitesByUrlChecksum) {
    Site* master = MakeSite("http://relay.example/sites/actionsite", "actionsite", true);
    Site* other = MakeSite("http://relay.example/sites/content", "content", false);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(other, nullptr);
    other->m_currentVersion = 5;
    // With both bases at now neither site is due by itself, so a visit could come only from the
    // gather command.
    other->m_statistics.lastScheduled = services_.now;
    master->m_statistics.lastScheduled = services_.now;
    services_.sync = Succeeded;
    // The command names its site by this checksum of the URL text, so the same text as in MakeSite
    // has to be used.
    const std::uint32_t checksum = SiteUrlChecksum("http://relay.example/sites/content");

    // Starts with the opposite of the expected answer, so the check below proves that the method
    // writes its output even when no site matches. The two marked flags further down are set up
    // the same way.
    bool upToDate = true;
    std::string name, version;
    EXPECT_FALSE(manager_.WouldGatherMatchingSites(upToDate, name, version, 5, false, 12345));
    EXPECT_FALSE(upToDate);
    bool actionMarked = true, otherMarked = true;
    EXPECT_FALSE(
        manager_.GatherMatchingSites(actionMarked, otherMarked, upToDate, 5, false, 12345, auth_));
    EXPECT_FALSE(actionMarked || otherMarked || upToDate);
    EXPECT_TRUE(services_.synced.empty());

    // The site is at version 5 and version 5 is asked for, so there is nothing to gather. The name
    // and version of the matching site are still reported. Asking for 6 turns the answer round.
    EXPECT_FALSE(manager_.WouldGatherMatchingSites(upToDate, name, version, 5, false, checksum));
    EXPECT_TRUE(upToDate);
    EXPECT_EQ(name, "content");
    EXPECT_EQ(version, "5");
    EXPECT_TRUE(manager_.WouldGatherMatchingSites(upToDate, name, version, 6, false, checksum));
    EXPECT_FALSE(upToDate);

    EXPECT_TRUE(manager_.GatherMatchingSites(actionMarked, otherMarked, upToDate, 6, false,
                                             checksum, auth_));
    // The two flags tell which kind of site was marked. The checksum matched the content site, so
    // the action-site flag is false.
    EXPECT_FALSE(actionMarked);
    EXPECT_TRUE(otherMarked);
    EXPECT_EQ(other->m_requestedVersion, 6u);
    EXPECT_EQ(services_.synced.size(), 0u) << "MarkForAutomaticGather sets a wall-clock not-before";
}

TEST_P(GatherRunTest, MailboxIsCreatedOnlyWhenMissing) {
    struct MailboxServices : RunServices {
        bool AddMailboxSiteFromMasthead() override { return created; }
        void RequestMailboxGather() override { ++requests; }
        bool created = true;
        int requests = 0;
    } services;
    // These services are a local object, so the fixture's must be put back before the body ends,
    // or the shared manager would keep a pointer to a destroyed object.
    manager_.SetServices(&services);
    manager_.CreateMailbox();
    EXPECT_EQ(services.agentLog.back(), "Created mailboxsite and marking to gather");
    EXPECT_EQ(services.requests, 1);
    services.created = false;
    manager_.CreateMailbox();
    EXPECT_EQ(services.agentLog.back(), "Error creating mailboxsite");
    // Still 1 after the second call: when the site could not be created, no gather is requested
    // for it.
    EXPECT_EQ(services.requests, 1);
    manager_.SetServices(&services_);
}

TEST_P(GatherRunTest, SynchronizationAgainstTheRelayIsLogged) {
    LoopbackRelay relay;
    relay.SetSiteVersion("actionsite", 1);
    HashAlgorithms hashes;
    AllowableHashAlgorithms::PushDefaultAllowed(hashes);
    // Filled through the hook below and printed with the last check's message, so a failure shows
    // what the synchronisation itself reported.
    std::vector<std::string> syncLog;
    SiteGatherHooks hooks = GatherTesting::QuietHooks();
    hooks.agentLog = [&syncLog](std::string_view text) { syncLog.emplace_back(text); };
    SetSiteGatherHooks(std::move(hooks));
    Site* master = MakeSite(relay.Url("/sites/actionsite"), "actionsite", true);
    ASSERT_NE(master, nullptr);
    // The site keeps its masthead in its data folder, which synchronisation leaves alone.
    std::filesystem::copy_file(relay.MastheadPath(),
                               RunPath(StoragePath::SiteMastheadLocation(master->m_dataFolder)),
                               std::filesystem::copy_options::overwrite_existing);
    // The site's own URL is appended as the url parameter of the relay's gather address. No sync
    // script is set in this test, so the base class carries out the gather against this address.
    services_.gatherUrl = relay.Url("/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url=") +
                          relay.Url("/sites/actionsite");
    master->MarkForAutomaticGather();
    master->m_gatherDueTime = Instant();
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    ASSERT_FALSE(services_.agentLog.empty());
    // Version 1 is what the relay was told to serve; a site that has gathered nothing is logged as
    // version 0.
    EXPECT_EQ(services_.agentLog.back(), "Successful Synchronization with site 'actionsite' "
                                         "(version 1) - '" +
                                             relay.Url("/sites/actionsite") + "'")
        << services_.agentLog.back();

    relay.SetSiteVersion("actionsite", 2);
    // Makes the gather address answer with status 500, while the relay itself goes on running. The
    // failure therefore comes from a server's reply and not from a refused connection.
    relay.ArmFault("/cgi-bin/vavoravozovu/ZELGatherMirror.exe", "status", "always",
                   {{"status", "500"}});
    master->MarkForAutomaticGather();
    master->m_gatherDueTime = Instant();
    EXPECT_FALSE(manager_.AutomaticGather(true, auth_));
    // rfind with position 0 tests whether the line starts with this text. The rest depends on the
    // error and is left open.
    EXPECT_EQ(services_.agentLog.back().rfind("FAILED to Synchronize - ", 0), 0u)
        << services_.agentLog.back();
    // One failure after a success gives the first delay, 60 seconds.
    EXPECT_EQ(master->m_gatherDueTime, services_.now + TimeInterval(60 * cSecond))
        << master->m_statistics.lastStatus << " " << master->m_statistics.failuresCount << " "
        << master->m_nonTimerRetry << " " << ::testing::PrintToString(syncLog);
    relay.ClearFaults();
    // Waits up to ten seconds for the request workers to finish, because the relay and syncLog are
    // locals that are destroyed when the body ends.
    EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
}

// Runs the whole suite once per locale, so text and path handling that depends on the C library's
// locale shows up as a difference.
INSTANTIATE_TEST_SUITE_P(Locales, GatherRunTest, testing::Values("C", "C.UTF-8"));

} // namespace
