// The registration tests' fixture: one option cache double for the whole program (the options
// manager keeps the first one it is given), emptied before each test; a storage folder of the
// test's own; a control manager of the test's own; and services that keep the log lines, answer
// relevance from a table and run on injected clocks.
#pragma once

#include "agent/control/ControlManager.h"
#include "agent/control/commands/tests/ControlCommandServicesBase.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/tests/ClientAuthenticationBase.h"
#include "agent/registration/tests/RegistrationServicesBase.h"
#include "agent/settings/PlatformOptions.h"
#include "files/storage/StoragePath.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct RegistrationServicesDouble : RegistrationServicesBase {
    std::vector<std::string> log, debug, relaySelect;
    std::map<std::string, std::string, std::less<>> relevance;
    Instant now{Instant(1700000000LL * 1000000)};
    std::uint64_t monotonic = 1000000;
    std::vector<std::int64_t> clockSets;
    std::string computerName = "hostB";
    std::vector<std::string> calls;
    std::optional<std::string> actionSiteUrl;
    // The envelope the services make for the client CA certificate.
    std::string sealedPrefix = "sealed-";

    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    void RelaySelectMessage(std::string_view text) override { relaySelect.emplace_back(text); }
    Instant Now() override { return now; }
    std::uint64_t MonotonicMilliSeconds() override { return monotonic; }
    bool SetSystemClock(std::int64_t seconds) override {
        clockSets.push_back(seconds);
        return true;
    }
    std::string ComputerName() override { return computerName; }
    bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) override {
        const auto found = relevance.find(expression);
        if (found == relevance.end()) return false;
        out += found->second;
        return true;
    }
    std::optional<std::string> ActionSiteUrl() override { return actionSiteUrl; }
    void NotifyRegistrationSuccess() override { calls.emplace_back("NotifyRegistrationSuccess"); }
    void SetRefreshPending() override { calls.emplace_back("SetRefreshPending"); }
    void SetPartialRefresh(std::uint32_t from) override {
        calls.push_back("SetPartialRefresh " + std::to_string(from));
    }
    void CreateMailbox() override { calls.emplace_back("CreateMailbox"); }
    void SendComputerIdChangeNotice(std::string_view id) override {
        calls.push_back("SendComputerIdChangeNotice " + std::string(id));
    }
    std::string EncryptForCaCertificate(std::string_view text) override {
        return sealedPrefix + std::string(text);
    }
    // The renewal periods of the action-site masthead, as the agent reads them.
    void CertificateRefreshIntervals(TimeInterval& validity, TimeInterval& refreshBefore) override {
        const CertificateRefreshSettings settings(UnixPlatform::ActionMasthead());
        validity = settings.clientCertificateValidity;
        refreshBefore = settings.refreshBefore;
    }
    bool Logged(std::string_view line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    bool LoggedStart(std::string_view start) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
};

inline FakeOptionValues& RegistrationOptionValues() {
    static FakeOptionValues values;
    return values;
}

class RegistrationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FakeOptionValues& values = RegistrationOptionValues();
        values.global.values.clear();
        values.numeric.clear();
        values.boolean.clear();
        values.strings.clear();
        values.numeric[103] = 10; // _ZELClient_Relay_Chain_Days
        OptionsManager::InstallOptionValues(values);
        options().SetAuthenticationRequired(false);
        options().SetComputerId(0);
        StoragePath::SetStorageLocation(LocationOf(StorageFolder().Path()));
        StoragePath::Create();
        std::filesystem::remove_all(RelayChainFolder());
        std::filesystem::create_directories(RelayChainFolder());
        SetRegistrationServices(&services);
        ClientAuthentication::Set(&noCredentials);
        RegistrationManager::SetControl(&control);
        RegistrationManager::ResetForTest();
        control.SetCommandServices(&commandServices);
        // The local clock at a whole second of the real one (the relay's dates are whole
        // seconds); the manager starts over on the injected clocks.
        services.now = Instant(Instant::Now().Microseconds() / 1000000 * 1000000);
        manager = RegistrationManager();
    }
    void TearDown() override {
        SetRegistrationServices(nullptr);
        RegistrationManager::SetControl(nullptr);
        ClientAuthentication::Set(nullptr);
    }
    static OptionsManager& options() { return OptionsManager::The(); }
    static FakeGlobalOptionValues& global() { return RegistrationOptionValues().global; }
    void StoreVersions(const std::string& server, const std::string& relay) {
        options().SetRegistrationServerVersionString(server);
        options().SetLastRelayVersionString(relay);
    }

    // Installed before the members below are built: the manager reads the options.
    struct InstalledOptions {
        InstalledOptions() { OptionsManager::InstallOptionValues(RegistrationOptionValues()); }
    } installed;
    // The storage paths are fixed at their first use: one storage folder serves the program.
    static Testing::TemporaryFolder& StorageFolder() {
        static Testing::TemporaryFolder storage;
        return storage;
    }
    static std::string RelayChainFolder() {
        return StorageFolder().Path() + "/__ZELData/__Global/RelayChain";
    }
    Testing::TemporaryFolder folder;
    RegistrationServicesDouble services;
    // Plugged in before the manager below is built: it reads the clocks.
    struct PluggedServices {
        explicit PluggedServices(RegistrationServices& services) {
            SetRegistrationServices(&services);
        }
    } plugged{services};
    // The client authentication until a test plugs in its own: it holds nothing.
    ClientAuthenticationBase noCredentials;
    ControlManager control;
    ControlCommandServicesBase commandServices;
    RegistrationManager manager;
};
