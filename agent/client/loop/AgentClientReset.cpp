// The client reset's services: the control manager's reset request, and the settings stores,
// report state and properties that the reset clears.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "foundation/formats/url/URL.h"

namespace {

class AgentClientReset final : public ClientResetServices {
public:
    bool GetClientResetPending() override { return ControlManager::The().GetClientResetPending(); }
    bool GetHardClientResetPending() override {
        return ControlManager::The().GetHardClientResetPending();
    }
    void ClearClientResetPending() override { ControlManager::The().ClearClientResetPending(); }
    void SetFullReportNeeded(bool needed) override {
        OptionsManager::The().SetFullReportNeeded(needed);
    }
    void ResetReportSequenceNumbers() override {
        OptionsManager::The().SetReportSequenceNumber(1);
        OptionsManager::The().SetLastFullReportSequenceNumber(1);
    }
    void ClearServerVersionStrings() override {
        OptionsManager::The().SetRegistrationServerVersionString("");
        OptionsManager::The().SetLastRelayVersionString("");
    }
    void ResetStoreDates() override {
        UnixPlatform::ZELSettingStore().ResetDates();
        UnixPlatform::ZELSitesStore().ResetDates();
    }
    void RemoveClientSettingsForReset() override {
        UnixPlatform::UnixSettingStore& store = UnixPlatform::ZELSettingStore();
        store.RemoveSettings(U8("Administrators"));
        store.RemoveSettings(U8("CustomSites"));
        store.RemoveSettingsWithPrefix(U8("Client"), U8("__Group_"));
        store.RemoveSettingsWithPrefix(U8("Client"), U8("__Client_Role_"));
    }
    void ClearRelaySettings() override {
        OptionsManager& options = OptionsManager::The();
        options.SetPrimaryDownloadRelayUrl(URLPath());
        options.SetSecondaryDownloadRelayUrl(URLPath());
        options.SetManualRelayList("");
        options.SetFailoverRelayUrl(URLPath());
        options.SetFailoverRelayList("");
    }
    void FlushSettings() override { UnixPlatform::ZELSettingStore().Flush(); }
    void ResetProperties() override { PropertyManager::The().Reset(); }
};

} // namespace

std::unique_ptr<ClientResetServices> MakeAgentClientReset() {
    return std::make_unique<AgentClientReset>();
}
