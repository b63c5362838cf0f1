// The relay-selection tests' fixture: the registration fixture against the loopback relay, with
// services that also count the selection's own calls, an ICMP transport that opens sockets (or
// refuses them) and never answers, and a machine address list the test changes.
#pragma once

#include "agent/control/commands/tests/ControlCommandServicesBase.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/relayselect/ICMPTransport.h"
#include "agent/registration/InnerRelaySelector.h"
#include "agent/registration/tests/RelayRegistrationFixture.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/io/platformhelpers/InterfaceAddressList.h"

#include <cerrno>
#include <fstream>

// Opens pretend sockets (or refuses with EPERM) and never answers.
struct SilentICMPTransport : ICMPTransport {
    bool allowed = true;
    int next = 100;
    std::uint32_t sent = 0;

    int Open(int, int& errorNumber) override {
        if (!allowed) {
            errorNumber = EPERM;
            return -1;
        }
        return next++;
    }
    void Close(int) override {}
    void SetOutgoingTimeToLive(int, bool, std::uint8_t) override {}
    void SetReceiveTimeout(int, TimeInterval) override {}
    void InsertIPV6Checksum(int, IPAddressUnified, Data&) override {}
    void Send(int, IPAddressUnified, ConstData, std::uint8_t) override { ++sent; }
    void GetUsAnAnswer(const std::vector<int>&, Buffer&, TimeInterval, UnifiedSockAddr&) override {}
};

struct SelectionServices : RegistrationServicesDouble {
    std::uint32_t detail = 4;
    SilentICMPTransport icmp;
    int cycleFlags = 0, budgetBalances = 0, reportResets = 0, registrationFailedMessages = 0;
    std::vector<std::string> notices;

    std::uint32_t LogDetail() override { return detail; }
    ICMPTransport* RelaySelectionTransport() override { return &icmp; }
    void SetEvaluationCycleFlag() override { ++cycleFlags; }
    void SendRelaySelectNotice(std::string_view text) override { notices.emplace_back(text); }
    void BalanceCpuBudget() override { ++budgetBalances; }
    void ResetLastReportFailureTime() override { ++reportResets; }
    void RegistrationFailedMessage() override { ++registrationFailedMessages; }
    // The relay-selection lines that start with `prefix`, in order.
    std::vector<std::string> SelectLines(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : relaySelect)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    bool SelectLogged(std::string_view line) const {
        return std::find(relaySelect.begin(), relaySelect.end(), line) != relaySelect.end();
    }
};

// The machine's addresses as the control manager reads them.
struct MachineAddresses : ControlCommandServicesBase {
    std::vector<IPAddressUnified> addresses{IPAddressUnified(192, 0, 2, 10)};
    InterfaceAddressList ReadInterfaces(int) override {
        std::vector<InterfaceAddress> entries;
        for (const auto& address : addresses)
            entries.emplace_back(InterfaceAddress::up, address, nullptr);
        return InterfaceAddressList(std::move(entries));
    }
};

class SelectionFixture : public RelayRegistrationFixture {
protected:
    void SetUp() override {
        RelayRegistrationFixture::SetUp();
        // The settings files of this test's own (none exist: no relay service settings).
        const ConfigFilePaths configs = ConfigFilePathsIn(folder);
        std::ofstream(configs.client).flush();
        UseConfigFiles(configs);
        selection.now = services.now;
        SetRegistrationServices(&selection);
        control.SetCommandServices(&machine);
        FakeOptionValues& values = RegistrationOptionValues();
        values.strings[8] = std::string(registrationPath + 1);
        values.strings[6] = "tnmirror/downloads"; // relay download path
        values.numeric[31] = 20;                  // MaximumTTLToPing
        values.numeric[32] = 0;                   // ManualMaximumTTLToPing
        values.numeric[38] = 3;                   // AutomaticRoutesToTryBeforeFailover
        values.numeric[37] = 2;                   // Register_AttemptCount
        values.numeric[36] = 30;                  // AttemptMinDelaySeconds
        values.numeric[35] = 120;                 // AttemptMaxDelaySeconds
        // The proxy and address-family snapshot back at the settings' defaults.
        options().RefreshCommunicationControls(false);
        actionSite = relay_->Url("/cgi-bin/x");
        options().SetActionSiteInfo(URL(StdToUTF8Ref(actionSite)));
        options().SetIsQuarantined(false);
        SetSelectedHostSelectorEntry(HostSelectorEntry());
        ProxyList() = RelayProxyList();
        InnerRelaySelector::The().Reset();
        InnerRelaySelector::ClearIPResetCount();
    }
    void TearDown() override {
        InnerRelaySelector::The().Reset();
        control.SetCommandServices(nullptr);
        RelayRegistrationFixture::TearDown();
    }
    URLInfo SiteInfo() const { return URLInfo(StdToUTF8Ref(actionSite)); }
    FileLocation DataFolder() const { return LocationOf(folder.Path()); }
    void ConfigureProxy(const std::string& server, std::uint32_t port, std::uint32_t tryDirect) {
        FakeOptionValues& values = RegistrationOptionValues();
        values.strings[3] = server;
        values.numeric[25] = port;
        values.numeric[68] = tryDirect;
        options().RefreshCommunicationControls(false);
    }
    // A stored relay list written out by hand: the service "ZEL127_0_0_1" (the masthead's
    // numeric host) or "{group}.ZEL127_0_0_1" names one relay, the invented host 127_0_0_1 at
    // 127.0.0.1 and the loopback relay's port.
    void WriteStoredRelayList(const std::string& group = "") {
        std::vector<std::uint8_t> m = {0, 1, 0x84, 0x00, 0, 1, 0, 1, 0, 0, 0, 1};
        auto label = [&m](const std::string& text) {
            m.push_back(static_cast<std::uint8_t>(text.size()));
            m.insert(m.end(), text.begin(), text.end());
        };
        if (!group.empty()) label(group);
        label("ZEL127_0_0_1");
        m.push_back(0);
        m.insert(m.end(), {0, 33, 0, 1});
        const std::uint16_t port = relay_->Port();
        m.insert(m.end(),
                 {0xC0, 12, 0, 33, 0, 1, 0, 0, 0x0E, 0x10, 0, 17, 0, 1, 0, 0,
                  static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xFF)});
        const std::size_t target = m.size();
        label("127_0_0_1");
        m.push_back(0);
        m.insert(m.end(), {0xC0, static_cast<std::uint8_t>(target), 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0,
                           4, 127, 0, 0, 1});
        std::ofstream(folder.Child("Relays.dat"), std::ios::binary)
            .write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
    }
    // The loopback relay lies on the machine's own subnet.
    void GatewayOnLoopback() {
        selection.relevance["addresses of gateway lists of adapters of network"] = "127.0.0.1";
        selection.relevance
            ["subnet masks of adapters whose (exists address of gateway lists of it) of network"] =
            "255.0.0.0";
    }

    SelectionServices selection;
    MachineAddresses machine;
    std::string actionSite;
};
