// The options manager's persisted state over a global-store double: the computer id read while
// unknown, the registration count's flush failures, report sequence numbers, the clock shift in
// whole seconds, the listen port, the action lock state and its bad values, the locked-site rule,
// the remembered locations, the full-report marker and the action masthead copy.
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timetext/TimeToText.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Testing::ReadWholeFile;
using Testing::ScopedLocale;
using Testing::TemporaryFolder;

// Most tests here write through the manager and look at the text left in the global store, or
// plant a text there and read it through the manager. Some values are remembered by the manager
// once found and others are read on each call, so most table-driven tests build a new double and
// manager for each case. Lock states travel differently: they are written as client settings and
// read as string option 25, and the tests carry them across by hand. UtcText produces the expected
// date texts. The last tests use real folders, and one of them a second process.
std::string UtcText(Instant at) {
    const auto text = TimeToText(at, TimeZone());
    return text.CString();
}

TEST(PersistedStateTest, ComputerIdIsReadAgainWhileUnknown) {
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_EQ(manager.ComputerId(), 0u);
    EXPECT_EQ(manager.ComputerId(), 0u);
    // Two calls made two reads, so an unknown id is not remembered as 0.
    EXPECT_EQ(options.global.reads["ComputerId"], 2);
    options.global["ComputerId"] = "77";
    EXPECT_EQ(manager.ComputerId(), 77u) << "found on the next read";

    manager.SetComputerId(5);
    // Taken as a baseline, because the calls above have already raised the count.
    const int readsBefore = options.global.reads["ComputerId"];
    EXPECT_EQ(manager.ComputerId(), 5u);
    EXPECT_EQ(options.global.reads["ComputerId"], readsBefore) << "known ids are not read again";
    EXPECT_EQ(options.global["ComputerId"], "5");
    EXPECT_EQ(options.debug, std::vector<std::string>{"Computer ID 5"});
    // Setting the id does not ask for a flush, unlike the registration count in the next test.
    EXPECT_TRUE(options.global.flushes.empty());

    // The store refuses before the manager changes its own copy, so the exception leaves the old
    // id 5 in use.
    options.global.refusedSets.insert("ComputerId");
    EXPECT_THROW(manager.SetComputerId(9), GlobalOptionStoreError);
    EXPECT_EQ(manager.ComputerId(), 5u) << "unchanged by a failed store";
    EXPECT_EQ(options.log, std::vector<std::string>{"Error writing computer id to GlobalOptions."});
}

// The count is set and then flushed. A failed flush is not fatal by itself: the value is read
// back, and the call raises only if it is different or the stop option is on.
TEST(PersistedStateTest, RegistrationCountFlushFailures) {
    const std::string unable = "Unable to flush RegCount to GlobalOptions";
    // Each flag prepares one fault in the double, and the log holds the exact lines expected, in
    // order.
    struct Case {
        const char* what;
        bool refused, flushFails, notUpdated, stopOnFlushError, raises;
        std::vector<std::string> log;
    };
    // In the third case the call raises although the value was stored, and no read-back line is
    // logged: the stop option settles the matter. In the fourth the store claims success but keeps
    // "3", so the read-back finds 3 instead of 4.
    const Case cases[] = {
        {"flushed", false, false, false, false, false, {}},
        {"flush failed, reads back equal",
         false,
         true,
         false,
         false,
         false,
         {unable, "Reading RegCount value from registry indicates value was updated properly."}},
        {"flush failed, reads back equal, stop option on",
         false,
         true,
         false,
         true,
         true,
         {unable, "_ZELClient_Register_StopOnFlushError option set stop registration"}},
        {"flush failed, reads back different",
         false,
         true,
         true,
         false,
         true,
         {unable, "Error is confirmed.  Reading RegCount value from registry indicates value was "
                  "not updated."}},
        {"set refused",
         true,
         false,
         false,
         false,
         true,
         {"Error writing RegCount to GlobalOptions."}},
    };
    for (const Case& c : cases) {
        FakeOptionValues options;
        OptionsManager manager(options);
        // Must differ from the 4 written below; otherwise a lost write would read back as equal.
        options.global["RegCount"] = "3";
        if (c.refused) options.global.refusedSets.insert("RegCount");
        if (c.notUpdated) options.global.ignoredSets.insert("RegCount");
        if (c.flushFails) options.global.failingFlushes.insert("RegCount");
        options.boolean[4] = c.stopOnFlushError;
        if (c.raises)
            EXPECT_THROW(manager.SetRegistrationCount(4), GlobalOptionStoreError) << c.what;
        else
            EXPECT_NO_THROW(manager.SetRegistrationCount(4)) << c.what;
        EXPECT_EQ(options.log, c.log) << c.what;
        // A refused set ends the call before the flush. In all other cases there is exactly one
        // flush, so a failure is not retried.
        EXPECT_EQ(options.global.flushes.size(), c.refused ? 0u : 1u) << c.what;
    }
}

// Unlike the registration count, a failure to store these numbers leaves just a debug message.
// With nothing stored both read as 1.
TEST(PersistedStateTest, ReportSequenceNumbersNeverRaise) {
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_EQ(manager.GetReportSequenceNumber(), 1u);
    EXPECT_EQ(manager.GetLastFullReportSequenceNumber(), 1u);

    manager.SetReportSequenceNumber(12);
    EXPECT_EQ(manager.GetReportSequenceNumber(), 12u);
    EXPECT_EQ(options.global.flushes, std::vector<std::string>{"ReportSequenceNumber"});

    // One name fails at the flush and the other already at the set, so both kinds of message are
    // covered by the two calls below.
    options.global.failingFlushes.insert("ReportSequenceNumber");
    options.global.refusedSets.insert("LastFullReportSequenceNumber");
    EXPECT_NO_THROW(manager.SetReportSequenceNumber(13));
    EXPECT_NO_THROW(manager.SetLastFullReportSequenceNumber(13));
    EXPECT_EQ(options.debug,
              (std::vector<std::string>{"ReportSequenceNumber flush failed.",
                                        "LastFullReportSequenceNumber set failed."}));
    EXPECT_EQ(manager.GetReportSequenceNumber(), 13u) << "stored even though the flush failed";
    // Neither failure reaches the ordinary log.
    EXPECT_TRUE(options.log.empty());
}

// Shifts are given in microseconds and stored as decimal seconds, so the fraction is lost on the
// way back.
TEST(PersistedStateTest, ClockShiftIsKeptInWholeSeconds) {
    struct Case {
        std::int64_t shift;
        const char* stored;
        std::int64_t readBack;
    };
    // Cut towards zero, not rounded down: -1500000 becomes -1 rather than -2, and -999999 becomes
    // 0. The last case is a full day of 86400 seconds, whose microseconds no longer fit in 32
    // bits.
    const Case cases[] = {
        {-1500000, "-1", -1000000},
        {2999999, "2", 2000000},
        {-999999, "0", 0},
        {86400000000LL, "86400", 86400000000LL},
    };
    for (const Case& c : cases) {
        FakeOptionValues options;
        OptionsManager manager(options);
        manager.SetLastKnownClockShift(TimeInterval(c.shift));
        EXPECT_EQ(options.global["LastKnownClockShift"], c.stored) << c.shift;
        EXPECT_EQ(manager.GetLastKnownClockShift().Microseconds(), c.readBack) << c.shift;
    }
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_EQ(manager.GetLastKnownClockShift().Microseconds(), 0);
    options.global["LastKnownClockShift"] = "18446744073709551615"; // -1 stored unsigned
    // The double's GetInt64 turns the unsigned text into -1, and -1 second is -1000000
    // microseconds.
    EXPECT_EQ(manager.GetLastKnownClockShift().Microseconds(), -1000000);
    options.global["LastKnownClockShift"] = "soon";
    EXPECT_EQ(manager.GetLastKnownClockShift().Microseconds(), 0) << "unreadable: the default";
}

TEST(PersistedStateTest, ListenPortAndTimesInSeconds) {
    FakeOptionValues options;
    OptionsManager manager(options);
    // A stored 65535 is not used as a port: the default 6603 is returned, and the value is looked
    // up again on the next call.
    options.global["ListenPort"] = "65535";
    EXPECT_EQ(manager.ListenPort(), 6603);
    EXPECT_EQ(manager.ListenPort(), 6603);
    EXPECT_EQ(options.global.reads["ListenPort"], 2) << "read again while still the default";
    // The first usable port is remembered, so the "1" planted afterwards has no effect.
    options.global["ListenPort"] = "52311";
    EXPECT_EQ(manager.ListenPort(), 52311);
    options.global["ListenPort"] = "1";
    EXPECT_EQ(manager.ListenPort(), 52311) << "no longer read";
    // Writes the port to the store and keeps the second argument for GetWOLNetInfo.
    manager.SetListenPort(6000, "net info");
    EXPECT_EQ(options.global["ListenPort"], "6000");
    EXPECT_EQ(manager.GetWOLNetInfo(), "net info");

    Instant at;
    // With nothing stored the getter returns false instead of handing out a zero time.
    EXPECT_FALSE(manager.GetLastRelaySelectTime(at));
    // Stored in whole seconds: the 999999 microseconds are dropped, and the time reads back as
    // 1700000000000000.
    manager.SetLastRelaySelectTime(Instant(1700000000999999LL));
    EXPECT_EQ(options.global["LastRelaySelectTime"], "1700000000");
    ASSERT_TRUE(manager.GetLastRelaySelectTime(at));
    EXPECT_EQ(at, Instant(1700000000000000LL));

    EXPECT_FALSE(manager.GetPostponedActionRemindTime(at));
    manager.SetPostponedActionRemindTime(Instant(5500000));
    ASSERT_TRUE(manager.GetPostponedActionRemindTime(at));
    EXPECT_EQ(at, Instant(5000000));
    // Nothing was stored for the interval, so this is its default.
    EXPECT_EQ(manager.GetPostponedActionRemindIntervalSeconds(), 1800u);
}

// The first block reads from an empty store, so each value there is a default. The second block
// writes values and checks the stored form where it differs from the type the caller sees.
TEST(PersistedStateTest, StoredValuesWithTheirDefaults) {
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_FALSE(manager.GatherManualOnly());
    EXPECT_FALSE(manager.GatherOnlyDuringUserPeriod());
    EXPECT_EQ(manager.GatherUserPeriodStart(), 21600u);
    EXPECT_EQ(manager.GatherUserPeriodEnd(), 79200u);
    EXPECT_EQ(manager.GetServerName(), "");
    EXPECT_EQ(manager.GetActiveActionLastWaitExitCode(), 0);
    EXPECT_FALSE(manager.GetIsQuarantined());

    manager.SetGatherManualOnly(true);
    EXPECT_EQ(options.global["GatherManualOnly"], "1");
    EXPECT_TRUE(manager.GatherManualOnly());
    manager.SetServerName("root.example");
    EXPECT_EQ(manager.GetServerName(), "root.example") << "the next read refreshes the copy";
    // One call stores both the id and the failure reason, which are read back through separate
    // getters.
    manager.SetActiveActionId(4711, 0xAB);
    EXPECT_EQ(manager.GetActiveActionId(), 4711u);
    EXPECT_EQ(manager.GetActiveActionFailureReason(), 0xAB);
    // 511 is 0x1FF, and the top bit is lost when it is read as a single byte.
    options.global["LastActiveActionFailureReason"] = "511";
    EXPECT_EQ(manager.GetActiveActionFailureReason(), 0xFF) << "low eight bits";
    // The signed code is stored as an unsigned 32-bit number: -2 becomes 4294967296 - 2 =
    // 4294967294, and reading turns it back into -2. The second argument is kept as the valid
    // flag.
    manager.SetActiveActionLastWaitExitCode(-2, true);
    EXPECT_EQ(options.global["LastActiveActionLastWaitExitCode"], "4294967294");
    EXPECT_EQ(manager.GetActiveActionLastWaitExitCode(), -2);
    EXPECT_TRUE(manager.GetActiveActionLastWaitExitCodeValid());
    // Planted directly after an earlier read had returned false, which shows that the first answer
    // was not remembered.
    options.global["IsQuarantined"] = "1";
    EXPECT_TRUE(manager.GetIsQuarantined()) << "read again on every call";
}

// A stored lock state is a word, compared without regard to case, or a date text. Anything else
// reads as not found, and an unusable text of 64 characters or more is also wiped from the option.
TEST(PersistedStateTest, ActionLockStateReadsAndBadValues) {
    const Instant lockEnd(1709632800000000LL); // 2024-03-05 10:00:00 UTC
    using Kind = ActionLockValue::Kind;
    // The last field is the option text expected after the read; the empty text there means that
    // the option was cleared.
    struct Case {
        std::string stored;
        bool found;
        ActionLockValue expected;
        const char* keptAfter; // nullptr: unchanged
    };
    // The 63 and 64 character texts sit on both sides of the length limit: both are unreadable,
    // but the shorter one is left in place. The last text is 1048576 characters long, far beyond
    // the limit.
    const Case cases[] = {
        {"TRUE", true, {Kind::indefinite, Instant()}, nullptr},
        {"true", true, {Kind::indefinite, Instant()}, nullptr},
        {"False", true, {Kind::unlocked, Instant()}, nullptr},
        {UtcText(lockEnd), true, {Kind::dated, lockEnd}, nullptr},
        // A date at the first instant of 1970 is a date, not the word "true".
        {UtcText(Instant(0)), true, {Kind::dated, Instant(0)}, nullptr},
        {"", false, {}, nullptr},
        {"not a time", false, {}, nullptr},
        {std::string(63, 'x'), false, {}, nullptr},
        {std::string(64, 'x'), false, {}, ""},
        {std::string(1 << 20, 'x'), false, {}, ""},
    };
    // The results must be the same under both locales, for the words as well as for the dates.
    for (const char* locale : {"C", "C.UTF-8"}) {
        ScopedLocale scoped(locale);
        for (const Case& c : cases) {
            FakeOptionValues options;
            OptionsManager manager(options);
            options.strings[25] = c.stored;
            // Starts with a date that no case expects, so a call that returns true without filling
            // its output is noticed.
            ActionLockValue out{Kind::dated, Instant(42)};
            // Cut to 40 characters, as one of the texts is a megabyte long and would swamp a
            // failure message.
            const std::string label = locale + std::string(" ") + c.stored.substr(0, 40);
            ASSERT_EQ(manager.GetActionLockExpireDate(out), c.found) << label;
            if (c.found) {
                EXPECT_EQ(out.kind, c.expected.kind) << label;
                EXPECT_EQ(out.end, c.expected.end) << label;
            }
            EXPECT_EQ(options.strings[25], c.keptAfter ? c.keptAfter : c.stored) << label;
        }
    }
    FakeOptionValues options;
    OptionsManager manager(options);
    // The double throws on this read, and the manager must turn that into a plain false.
    options.failing.insert(25);
    ActionLockValue out;
    EXPECT_FALSE(manager.GetActionLockExpireDate(out)) << "a failing read never raises";
}

// When writing, two instants have a special meaning: 0 is stored as "true", a lock without end,
// and 1 as "false", no lock. Other instants are stored as date text. The second argument becomes
// the effective time of the setting.
TEST(PersistedStateTest, ActionLockWritesAndInitialLock) {
    FakeOptionValues options;
    OptionsManager manager(options);
    const Instant now(1709632800000000LL);
    ASSERT_TRUE(manager.SetActionLockExpireDate(Instant(0), now));
    ASSERT_TRUE(manager.SetActionLockExpireDate(Instant(1), now));
    ASSERT_TRUE(manager.SetActionLockExpireDate(now, Instant(0)));
    ASSERT_EQ(options.clientSettings.size(), 3u);
    EXPECT_EQ(options.clientSettings[0].name, "__LockState");
    EXPECT_EQ(options.clientSettings[0].value, "true");
    EXPECT_EQ(options.clientSettings[0].effective, now);
    EXPECT_EQ(options.clientSettings[1].value, "false");
    EXPECT_EQ(options.clientSettings[2].value, UtcText(now));
    // The double keeps client settings apart from string options, so the test moves the text to
    // where the manager reads the lock state.
    options.strings[25] = options.clientSettings[2].value;
    ActionLockValue out;
    ASSERT_TRUE(manager.GetActionLockExpireDate(out));
    EXPECT_EQ(out.kind, ActionLockValue::Kind::dated);
    EXPECT_EQ(out.end, now) << "the written text reads back";

    struct Case {
        const char* masthead;
        std::string expected;
    };
    // A number is a length in seconds added to the given time, so "90" ends 90000000 microseconds
    // after it. The words on and off are taken in either case, and an empty or unreadable text
    // gives the given time itself as the end.
    const Case cases[] = {{"90", UtcText(now + TimeInterval(90000000))},
                          {"ON", "true"},
                          {"off", "false"},
                          {"", UtcText(now)},
                          {"soon", UtcText(now)}};
    for (const Case& c : cases) {
        // A new double for each case, since the initial state is written only while no lock state
        // exists.
        FakeOptionValues fresh;
        OptionsManager initial(fresh);
        initial.SetActionLockInitialMastheadValue(c.masthead);
        initial.SetActionLockInitial(now);
        ASSERT_EQ(fresh.clientSettings.size(), 1u) << c.masthead;
        EXPECT_EQ(fresh.clientSettings[0].value, c.expected) << c.masthead;
        // The initial state takes effect at instant 0, not at the time passed in, which is used
        // just to work out the end.
        EXPECT_EQ(fresh.clientSettings[0].effective, Instant(0)) << c.masthead;
        // Now a state exists, so the second call must add nothing, even though it differs from
        // what the masthead text asks for.
        fresh.strings[25] = "false";
        initial.SetActionLockInitial(now);
        EXPECT_EQ(fresh.clientSettings.size(), 1u) << "an existing lock state stays";
    }
}

// Old values are two global options holding instants as decimal microseconds; the transfer writes
// them as one client setting in the newer date text.
TEST(PersistedStateTest, OldActionLockIsTransferredOnce) {
    FakeOptionValues options;
    OptionsManager manager(options);
    manager.TransferOldActionLock();
    EXPECT_TRUE(options.clientSettings.empty()) << "nothing to transfer";
    // The end time becomes the value of the setting and the second number its effective time.
    options.global["ActionLockExpire"] = "1709632800000000";
    options.global["ActionLockEffective"] = "1000000";
    manager.TransferOldActionLock();
    ASSERT_EQ(options.clientSettings.size(), 1u);
    EXPECT_EQ(options.clientSettings[0].value, UtcText(Instant(1709632800000000LL)));
    EXPECT_EQ(options.clientSettings[0].effective, Instant(1000000));
    EXPECT_TRUE(options.global.Has("ActionLockExpire")) << "the old values stay";
    // The old values are still in the store, so it is the existing lock state that prevents a
    // second transfer. It has to be set by hand because the double does not feed client settings
    // back into options.
    options.strings[25] = "true";
    manager.TransferOldActionLock();
    EXPECT_EQ(options.clientSettings.size(), 1u) << "a lock state exists";
}

TEST(PersistedStateTest, LockControllerAndOmittedSites) {
    struct Case {
        const char* text;
        OptionsManager::ActionLockController controller;
        const char* stored;
    };
    // Known words are matched without regard to case and stored as they were given: "CLIENT" stays
    // in capitals and "Nobody" keeps its capital. Unknown or empty texts select Nobody and are
    // stored as the lowercase word.
    const Case cases[] = {{"CLIENT", OptionsManager::Client, "CLIENT"},
                          {"console", OptionsManager::Console, "console"},
                          {"Nobody", OptionsManager::Nobody, "Nobody"},
                          {"operator", OptionsManager::Nobody, "nobody"},
                          {"", OptionsManager::Nobody, "nobody"}};
    for (const Case& c : cases) {
        FakeOptionValues options;
        OptionsManager manager(options);
        manager.SetActionLockController(c.text);
        EXPECT_EQ(manager.GetActionLockController(), c.controller) << c.text;
        EXPECT_EQ(options.global["ActionLockController"], c.stored) << c.text;
    }
    FakeOptionValues options;
    OptionsManager manager(options);
    manager.SetActionLockOmitSite("http://a/");
    // Adding the same site twice is allowed and changes nothing.
    manager.SetActionLockOmitSite("http://a/");
    EXPECT_TRUE(manager.GetActionLockOmitSite("http://a/"));
    // The comparison is exact here, unlike that of the controller words: a capital in the host is
    // a different site.
    EXPECT_FALSE(manager.GetActionLockOmitSite("http://A/"));
    manager.ResetActionLockOmit();
    EXPECT_FALSE(manager.GetActionLockOmitSite("http://a/"));
}

// Gives the lock rule just the facts it asks of a site: its address and the two flags. The
// constructor is needed because a class with virtual functions cannot be filled member by member
// from braces.
struct SiteDouble : LockSiteView {
    SiteDouble(std::string url, bool actionFamily, bool custom)
        : url(std::move(url)), actionFamily(actionFamily), custom(custom) {}
    std::string url;
    bool actionFamily, custom;
    URL SiteURL() const override { return URL(EncodingCast<UStringRef<UTF8>>(url.c_str())); }
    bool IsActionSiteFamily() const override { return actionFamily; }
    bool IsCustomSite() const override { return custom; }
};

URL UrlOf(const char* text) {
    return URL(EncodingCast<UStringRef<UTF8>>(text));
}

// An empty set locks nothing. The entry "ALL" locks custom sites and those of the action family
// but not other content, which is locked only by its own address.
TEST(PersistedStateTest, LockedSiteRule) {
    // One site for each branch of the rule; the flags are in the order action family, custom.
    const SiteDouble custom{"http://relay:52311/cgi-bin/custom", false, true};
    const SiteDouble operatorSite{"http://relay:52311/cgi-bin/opsite", true, false};
    const SiteDouble content{"http://content.example/site", false, false};
    struct Case {
        std::set<URL> sites;
        bool custom, operatorSite, content;
    };
    // The third case shows that listing one content site leaves the custom and operator sites
    // unlocked, and the fourth that another address on the same host does not match.
    const Case cases[] = {
        {{}, false, false, false},
        {{UrlOf("ALL")}, true, true, false},
        {{UrlOf("http://content.example/site")}, false, false, true},
        {{UrlOf("http://content.example/other")}, false, false, false},
    };
    for (const Case& c : cases) {
        FakeOptionValues options;
        OptionsManager manager(options);
        manager.SetLockAvailableSites(c.sites);
        EXPECT_EQ(manager.IsLockedSiteEnabled(), !c.sites.empty());
        EXPECT_EQ(manager.IsLockedSite(custom), c.custom);
        EXPECT_EQ(manager.IsLockedSite(operatorSite), c.operatorSite);
        EXPECT_EQ(manager.IsLockedSite(content), c.content);
        // The current and the old set are separate, so setting the first has no effect on the
        // question about the past.
        EXPECT_FALSE(manager.WasLockedSite(custom)) << "the old set is still empty";
        manager.SetOldLockAvailableSites(c.sites);
        // Once filled, the old set is judged by the same rule as the current one.
        EXPECT_EQ(manager.WasLockedSite(custom), c.custom);
    }
}

// The storage and library paths come from the store, with the storage default written there when
// nothing is stored. The carbon copy path has no default and is not remembered.
TEST(PersistedStateTest, LocationsAreRememberedAndDefaultsStored) {
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_EQ(manager.StorageLocation(), LocationOf("/var/opt/ZELClient"));
    EXPECT_EQ(options.global["StoragePath"], "/var/opt/ZELClient") << "the default is stored";
    options.global["StoragePath"] = "/elsewhere";
    EXPECT_EQ(manager.StorageLocation(), LocationOf("/var/opt/ZELClient")) << "fixed for the run";
    // Derived from the remembered storage location, not from the "/elsewhere" now in the store.
    EXPECT_EQ(manager.KeyStorageLocation(), LocationOf("/var/opt/ZELClient/KeyStorage"));

    // Planted before the first call, so the stored path is used instead of the double's default.
    options.global["LibPath"] = "/srv/lib";
    EXPECT_EQ(manager.LibLocation(), LocationOf("/srv/lib"));

    EXPECT_TRUE(manager.GetCarbonCopyLocation().IsEmpty());
    EXPECT_FALSE(options.global.Has("CarbonCopyPath")) << "no default stored";
    options.global["CarbonCopyPath"] = "/cc";
    EXPECT_EQ(manager.GetCarbonCopyLocation(), LocationOf("/cc")) << "read on every call";
}

// For the tests that need real files: each test gets its own temporary folders and its own double,
// because the framework builds a new fixture object every time.
class PersistedStateFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, as the data and global folders made next are derived from it. The
        // location is set through a static call and so is shared by the whole process; each test
        // points it at its own folder again.
        StoragePath::SetStorageLocation(LocationOf(storage.Path()));
        ::mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0755);
        ::mkdir(StoragePath::GetGlobalLocation().LibPath().begin(), 0755);
        // Names the place only; the file does not exist until a test writes it or the manager
        // copies one there.
        options.mastheadLocation = LocationOf(scratch.Child("actionsite.azqm"));
    }
    TemporaryFolder storage, scratch;
    FakeOptionValues options;
};

// Setting and clearing are each done twice in a row, since repeating either must be harmless.
TEST_F(PersistedStateFilesTest, FullReportMarker) {
    OptionsManager manager(options);
    EXPECT_FALSE(manager.GetFullReportNeeded());
    manager.SetFullReportNeeded(true);
    EXPECT_TRUE(manager.GetFullReportNeeded());
    manager.SetFullReportNeeded(true);
    EXPECT_TRUE(manager.GetFullReportNeeded());
    manager.SetFullReportNeeded(false);
    EXPECT_FALSE(manager.GetFullReportNeeded());
    EXPECT_NO_THROW(manager.SetFullReportNeeded(false)) << "already gone";
    EXPECT_EQ(manager.GetRevocationLocation(),
              StoragePath::GetGlobalLocation().Child(U8("__revocations")));
}

// A source that is empty or missing is refused with false, and the masthead already in place keeps
// its content; a source with content replaces it.
TEST_F(PersistedStateFilesTest, ActionMastheadCopy) {
    OptionsManager manager(options);
    const std::string masthead = scratch.Child("actionsite.azqm");
    scratch.WriteFile("actionsite.azqm", "current");
    EXPECT_FALSE(manager.SetActionMasthead(LocationOf(scratch.WriteFile("empty", ""))));
    EXPECT_FALSE(manager.SetActionMasthead(LocationOf(scratch.Child("missing"))));
    EXPECT_EQ(ReadWholeFile(masthead), "current") << "left in place";
    EXPECT_TRUE(manager.SetActionMasthead(LocationOf(scratch.WriteFile("new", "new masthead"))));
    EXPECT_EQ(ReadWholeFile(masthead), "new masthead");
}

// A second process reads the masthead all the time while it is replaced again and again: it must
// always find one whole masthead, never none and never a part.
TEST_F(PersistedStateFilesTest, MastheadReplacedUnderAReader) {
    OptionsManager manager(options);
    const std::string masthead = scratch.Child("actionsite.azqm");
    // Different letters and different lengths, so a part of one text or a mixture of both equals
    // neither. The sizes are large to give the reader time to catch an unfinished copy.
    const std::string first(200000, 'a'), second(300000, 'b');
    const FileLocation sources[] = {LocationOf(scratch.WriteFile("first", first)),
                                    LocationOf(scratch.WriteFile("second", second))};
    // Done before the reader starts, so that from its first look there must be a whole masthead.
    ASSERT_TRUE(manager.SetActionMasthead(sources[0]));
    // The stop signal is a file because after the fork the processes no longer share variables.
    const std::string stop = scratch.Child("stop");
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    // The child leaves through _exit in both cases, so it does not return into the test framework
    // or run the exit handlers it inherited from the parent.
    if (reader == 0) {
        while (::access(stop.c_str(), F_OK) != 0) {
            const std::string seen = ReadWholeFile(masthead);
            if (seen != first && seen != second) ::_exit(1);
        }
        ::_exit(0);
    }
    // Even rounds copy the second text and odd ones the first, so every round changes the content.
    // The check inside must not end the test early, or the reader would wait for the stop file
    // forever.
    for (int round = 0; round < 300; ++round)
        EXPECT_TRUE(manager.SetActionMasthead(sources[round % 2 == 0 ? 1 : 0]));
    scratch.WriteFile("stop", "");
    int status = 0;
    // Waits for the reader to finish, which also keeps the folder in place for as long as the
    // reader uses it.
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    // Both parts are needed: a reader killed by a signal has no exit code to trust, and code 1
    // means it saw something other than the two whole texts.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the reader found no masthead or a part of one";
    // The last round is number 299, which is odd, so the first text must be in place.
    EXPECT_EQ(ReadWholeFile(masthead), first);
}

} // namespace
