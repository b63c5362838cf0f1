// The options manager over an option-cache double: the action time budget, derived values, the
// refreshes' change tracking, the once-per-run failure lines of password reads and proxy values.
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"

#include <gtest/gtest.h>

namespace {

// Each test fills the double's maps by option id, drives a manager over it, and compares what the
// getters, the refresh results and the recorded log lines show. Constructing the manager already
// performs one refresh, so some tests put their options in place before that and others change
// them afterwards to see which getters follow. The refresh methods report a difference from the
// values the manager last took in, which makes the order of steps inside those tests part of what
// is checked.
TEST(OptionsManagerTest, ActionTimeBudget) {
    // The expected pair is the speed's own pair scaled by the percentage: idle at 50 percent gives
    // 100 * 50 / 100 = 50 work and 1000 * 50 / 100 = 500 sleep. At 0 percent work is still 1 while
    // sleep is 0. NoSleep and the unlisted value 9 both give the idle pair.
    struct Case {
        OptionsManager::EvaluationSpeed speed;
        std::uint32_t percent, work, sleep;
    };
    // Work/sleep pairs: idle 100/1000, normal 200/2000, UI 300/3000, fast hash 400/4000.
    const Case cases[] = {
        {OptionsManager::Idle, 0, 1, 0},
        {OptionsManager::Idle, 50, 50, 500},
        {OptionsManager::Normal, 50, 100, 1000},
        {OptionsManager::UserInterface, 10, 30, 300},
        {OptionsManager::FastHashVerify, 100, 400, 4000},
        {OptionsManager::NoSleep, 50, 50, 500},
        {static_cast<OptionsManager::EvaluationSpeed>(9), 50, 50, 500},
    };
    for (const Case& c : cases) {
        FakeOptionValues options;
        // Odd ids hold work and even ids sleep. The integer division gives both ids of a pair the
        // same factor: 9 and 10 give 1, so 100 and 1000; 15 and 16 give 4, so 400 and 4000.
        for (NumericOptionId id = 9; id <= 16; ++id)
            options.numeric[id] = (id - 7) / 2 * 100 * (id % 2 ? 1 : 10);
        // Set before the manager exists, because its constructor already refreshes.
        options.numeric[19] = c.percent;
        OptionsManager manager(options);
        manager.SetEvaluationSpeed(c.speed);
        EXPECT_EQ(manager.GetActionWork(), c.work) << c.speed << " " << c.percent;
        EXPECT_EQ(manager.GetActionSleep(), c.sleep) << c.speed << " " << c.percent;
    }
}

// No refresh is called here: construction alone must cause the one refresh and the six setting
// reads. The double returns the default it is passed, so the two timeouts checked below are the
// manager's own defaults.
TEST(OptionsManagerTest, RealtimeRefreshReadsPowerSaveWithDefaults) {
    FakeOptionValues options;
    OptionsManager manager(options);
    EXPECT_EQ(options.refreshes, 1);
    // An assertion that ends the test, since the next line indexes the sixth entry.
    ASSERT_EQ(options.numericSettingReads.size(), 6u);
    EXPECT_EQ(options.numericSettingReads[5], (std::pair<std::string, std::uint32_t>{
                                                  "_ZELClient_Resource_PowerSaveTimeout5", 2880}));
    EXPECT_EQ(manager.GetPowerSaveTimeout0(), 10u);
    EXPECT_EQ(manager.GetPowerSaveTimeout3(), 720u);
    EXPECT_FALSE(manager.GetUseCpuTime()) << "read from boolean option 6";
}

// The options are set after construction and no refresh follows, so each new value seen here was
// read at the call itself.
TEST(OptionsManagerTest, DerivedValues) {
    FakeOptionValues options;
    OptionsManager manager(options);
    // The larger of the two options wins: 30 and 60 give 60, and once the first becomes 90 the
    // result is 90.
    options.numeric[35] = 30;
    options.numeric[36] = 60;
    EXPECT_EQ(manager.GetMaxRegisterAttemptDelaySeconds(), 60u);
    options.numeric[35] = 90;
    EXPECT_EQ(manager.GetMaxRegisterAttemptDelaySeconds(), 90u);
    // Too large for eight bits. The expected 0xFF would come from keeping the low byte as well as
    // from capping at 255, so this value does not tell the two apart.
    options.numeric[31] = 0x1FF;
    EXPECT_EQ(manager.GetRelaySelectMaximumTTLToPing(), 0xFF);
    // Three steps of fallback, tested from the last to the first: "0" with nothing set, then the
    // stored computer id, then the text of option 10, which beats the id.
    EXPECT_EQ(manager.GetThrottleGroup(), "0");
    options.global["ComputerId"] = "4711";
    EXPECT_EQ(manager.GetThrottleGroup(), "4711");
    options.strings[10] = "lab";
    EXPECT_EQ(manager.GetThrottleGroup(), "lab");
    // Preset so that a failed call which still wrote to its output would be noticed.
    std::string locale = "kept";
    EXPECT_FALSE(manager.GetActionLocale(locale));
    EXPECT_EQ(locale, "kept");
    // Must be set before the first call of the getter, as that call fixes the answer for this
    // manager.
    options.boolean[23] = true;
    EXPECT_TRUE(manager.GetEnableSideLineOptimization());
    options.boolean[23] = false;
    EXPECT_TRUE(manager.GetEnableSideLineOptimization()) << "read once";
    options.boolean[73] = true;
    EXPECT_TRUE(manager.GetRelayPersistentConnectionEnabled());
    options.numeric[27] = 900;
    EXPECT_EQ(manager.GetCommandPollIntervalSeconds(), 900u);
    manager.SetQuarantineWhitelist(true);
    EXPECT_TRUE(manager.QuarantineWhitelist());
}

TEST(OptionsManagerTest, ReportEncryptionWords) {
    // Case is ignored, but the whole text must match, so a trailing space is enough to give no
    // encryption. The last text has a two-byte UTF-8 letter inside the word and must fall through
    // like other unknown words.
    const std::pair<std::string, OptionsManager::ReportEncryption> cases[] = {
        {"required", OptionsManager::EncryptionRequired},
        {"REQUIRED", OptionsManager::EncryptionRequired},
        {"Optional", OptionsManager::EncryptionOptional},
        {"", OptionsManager::EncryptionNone},
        {"required ", OptionsManager::EncryptionNone},
        {"r\xc3\xa9quired", OptionsManager::EncryptionNone},
    };
    // One manager serves all the words, which also shows that the option is read again on each
    // call.
    FakeOptionValues options;
    OptionsManager manager(options);
    for (const auto& [text, expected] : cases) {
        options.strings[23] = text;
        EXPECT_EQ(manager.GetReportEncryption(), expected) << text;
    }
}

// A refresh returns true when at least one of its values differs from what the manager held before
// it, and takes the new values in, so an immediate second call returns false.
TEST(OptionsManagerTest, RefreshesTellWhetherAnythingChanged) {
    FakeOptionValues options;
    OptionsManager manager(options);
    options.numeric[82] = 5;
    options.strings[23] = "optional";
    EXPECT_TRUE(manager.RefreshQueryControls());
    EXPECT_FALSE(manager.RefreshQueryControls());
    EXPECT_EQ(manager.GetQCIdleTimeout(), 5u);

    EXPECT_FALSE(manager.RefreshHttpServerControls()) << "everything still at its initial value";
    options.boolean[54] = true;
    EXPECT_TRUE(manager.RefreshHttpServerControls());
    options.boolean[55] = true; // passive: the server is off again, and the peer controls change
    EXPECT_TRUE(manager.RefreshHttpServerControls());
    // The peer controls keep their own record: the HTTP server refresh has already taken in option
    // 55, yet the change is still reported once here.
    EXPECT_TRUE(manager.RefreshPeerControls());
    EXPECT_FALSE(manager.RefreshPeerControls());
    // Option 55 is still on, and a change of this text alone is enough for the refresh to report
    // it.
    options.strings[56] = "127.0.0.1";
    EXPECT_TRUE(manager.RefreshHttpServerControls());

    EXPECT_FALSE(manager.RefreshCommunicationControls(false));
    options.numeric[25] = 0x10000 + 8080; // truncated to 16 bits
    EXPECT_TRUE(manager.RefreshCommunicationControls(false));
    EXPECT_EQ(manager.GetManualProxyPort(), 8080);
    options.strings[39] = "OnlyIpv4";
    // The new port was taken in by the previous refresh, so option 39 must be what makes this one
    // report a change.
    EXPECT_TRUE(manager.RefreshCommunicationControls(false));
    EXPECT_EQ(manager.GetIPFamilyPreferred(), ResolveHostAddressesOrderingMode::OnlyIPV4);
}

// Repeated failures give one line until a read succeeds, after which the next failure is logged
// again.
TEST(OptionsManagerTest, PasswordFailuresLogOncePerRun) {
    FakeOptionValues options;
    OptionsManager manager(options);
    options.strings[1] = "user";
    options.failing = {2};
    manager.RefreshCommunicationControls(false);
    manager.RefreshCommunicationControls(false);
    EXPECT_EQ(manager.GetProxyUser(), "user") << "the refresh goes on";
    EXPECT_EQ(options.log,
              (std::vector<std::string>{"Error reading proxy password setting: cannot unprotect"}));
    // The successful refresh in between re-arms the message, so the second run of failures adds
    // line two.
    options.failing.clear();
    manager.RefreshCommunicationControls(false);
    options.failing = {2};
    manager.RefreshCommunicationControls(false);
    EXPECT_EQ(options.log.size(), 2u);

    // The previous refresh ended in a failure, yet this one must log its own first line, so the
    // two methods do not share their "already logged" state.
    options.log.clear();
    options.failing = {51};
    manager.RefreshObfuscatedKeys();
    manager.RefreshObfuscatedKeys();
    EXPECT_EQ(options.log,
              (std::vector<std::string>{"Refresh of password settings failed: cannot unprotect"}));
    options.failing.clear();
    manager.RefreshObfuscatedKeys();
    // Option 2 makes this refresh fail as well, not just option 51, and the success before it
    // allows a second line.
    options.failing = {2};
    manager.RefreshObfuscatedKeys();
    EXPECT_EQ(options.log.size(), 2u);
}

TEST(OptionsManagerTest, ProxyConfiguration) {
    FakeOptionValues options;
    options.global["AutoProxyServer"] = "Proxy.Example";
    options.global["AutoProxyPort"] = "3128";
    OptionsManager manager(options);
    manager.LoadAutoProxyServerAndPort();
    EXPECT_EQ(manager.GetProxyServer(), "Proxy.Example");
    EXPECT_EQ(manager.GetProxyPort(), 3128);
    // The server name is compared without regard to case, so this is the same server: nothing
    // counts as changed and the new port 8080 is not taken over.
    manager.LockProxyConfiguration("proxy.EXAMPLE", 8080);
    EXPECT_FALSE(manager.GetProxyConfigChanged());
    EXPECT_EQ(manager.GetProxyPort(), 3128);
    // A different name replaces both server and port, in the store too, and raises the changed
    // flag.
    manager.LockProxyConfiguration("other", 8080);
    EXPECT_TRUE(manager.GetProxyConfigChanged());
    EXPECT_FALSE(manager.GetProxyConfigChanged()) << "cleared by reading";
    EXPECT_EQ(options.global["AutoProxyServer"], "other");
    EXPECT_EQ(options.global["AutoProxyPort"], "8080");

    manager.SetRawProxyLists("a;b", "c");
    std::string proxies, bypass;
    // Both start as true so that the first round, which expects false twice, proves that the call
    // writes them.
    bool first = true, onFailure = true;
    // Option 67 selects the flags: 0 sets neither, 1 sets the on-failure flag and 7 sets the first
    // flag. The call returns false each time, yet its outputs are filled, as the list checks after
    // the loop show.
    for (const auto& [value, expectFirst, expectOnFailure] :
         {std::tuple{0u, false, false}, std::tuple{1u, false, true}, std::tuple{7u, true, false}}) {
        options.numeric[67] = value;
        EXPECT_FALSE(manager.GetRawProxyData(proxies, bypass, first, onFailure));
        EXPECT_EQ(first, expectFirst);
        EXPECT_EQ(onFailure, expectOnFailure);
    }
    EXPECT_EQ(proxies, "a;b");
    EXPECT_EQ(bypass, "c");
}

} // namespace
