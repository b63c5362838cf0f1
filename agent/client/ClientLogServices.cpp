// The agent log's services over the agent.
#include "agent/client/ClientLogServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/sitelog/SiteLogView.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/platformhelpers/ComputerName.h"
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"
#include "foundation/text/charset/CharacterSetDescription.h"
#include "foundation/text/charset/ICUVersion.h"
#include "platform/netif/UnixInterfaceEntries.h"

#include <exception>
#include <optional>

namespace {

AgentLogServices::CharacterSet Described(std::string name, bool transcoding) {
    AgentLogServices::CharacterSet set;
    set.description = name.empty() ? std::string() : GetIANACharacterSetDescription(name);
    set.name = std::move(name);
    set.transcoding = transcoding;
    return set;
}

std::string AddressText(const IPAddressUnified& address) {
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false);
    const ConstData bytes = text;
    return std::string(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
}

class ClientLogServices final : public ActionManagerLogServices {
public:
    std::uint32_t LogDays() override { return OptionsManager::The().GetLogDays(); }
    std::uint32_t LogMaxSize() override { return OptionsManager::The().GetLogMaxSize(); }
    bool UseCpuTime() override { return OptionsManager::The().GetUseCpuTime(); }
    std::uint32_t Entitlement() override { return OptionsManager::The().GetEntitlement(); }
    std::uint32_t WorkIdle() override { return OptionsManager::The().GetWorkIdle(); }
    std::uint32_t SleepIdle() override { return OptionsManager::The().GetSleepIdle(); }
    // The banner shows the id as the registration stores it, below 2^32.
    std::uint32_t ComputerId() override {
        return static_cast<std::uint32_t>(OptionsManager::The().ComputerId());
    }
    // Read afresh for each banner; a list that cannot be read shows no address.
    std::vector<std::string> IPAddresses() override {
        std::vector<std::string> texts;
        try {
            const IPAddressListSpecialized list(true, false, false, true, false,
                                                UnixPlatform::SystemInterfaceEntries());
            for (const IPAddressUnified& address : list.Addresses())
                texts.push_back(AddressText(address));
        } catch (const std::exception&) {
            texts.clear();
        }
        return texts;
    }
    std::string HostName() override { return EncodingCast<std::string>(ComputerName().Ref()); }
    std::string ICUVersion() override { return GetICUVersion(); }
    std::string TranscodeInitResult() override { return ClientTranscode().GetInitResultString(); }
    CharacterSet ReportCharacterSet() override {
        return Described(ClientTranscode().GetReportSetName(),
                         ClientTranscode().RequiredForReportAndUTF8());
    }
    CharacterSet ZqvCharacterSet() override {
        return Described(ClientTranscode().GetZqvSetName(),
                         ClientTranscode().RequiredForZqvAndUTF8());
    }
    CharacterSet LocalCharacterSet() override {
        return Described(ClientTranscode().GetLocalSetName(),
                         ClientTranscode().RequiredForLocalAndUTF8());
    }
    bool OverrideToUTF8() override {
        return ZELClientSettingStore().GetBoolWithDefault(
            U8("_ZELClient_ClientEncoding_OverrideToUTF8"), false);
    }
    std::uint32_t TranscodeErrorCount() override {
        return static_cast<std::uint32_t>(
            ClientTranscode().GetErrorCount(ClientTranscode::KeepCount));
    }
    // A subject that does not convert keeps its bytes; the conversion logs the failure.
    std::string ZqvToUTF8(std::string_view subject) override {
        std::string converted;
        return ClientZqvToUTF8(subject, converted, "agent log") ? converted : std::string(subject);
    }
    const LogSiteView* ActionSite() override {
        const Site* site = ActionManager::The().GetActionSite();
        if (site == nullptr) return nullptr;
        actionSite.emplace(*site);
        return &*actionSite;
    }

private:
    std::optional<SiteLogView> actionSite;
};

} // namespace

void InstallLogServices() {
    static ClientLogServices services;
    Log::SetServices(&services);
}
