// The agent's named setting stores.
#include "agent/settings/NamedSettingStores.h"

namespace UnixPlatform {

UnixSettingStore& ZELSettingStore() {
    static UnixSettingStore store(U8("Software\\Tarnel\\Morvane\\Settings"));
    return store;
}

UnixSettingStore& ZELSitesStore() {
    static UnixSettingStore store(U8("Software\\Tarnel\\Morvane\\Settings\\Sites"));
    return store;
}

UnixZELSubsectionStore& ZELGlobalOptionStore() {
    static UnixZELSubsectionStore store(U8("Software\\Tarnel\\Morvane\\GlobalOptions"));
    return store;
}

UnixZELSubsectionStore& ZELServerClientRegister() {
    static UnixZELSubsectionStore store(U8("Software\\Tarnel\\Morvane\\ClientRegister"));
    return store;
}

UnixZELSubsectionStore& GatherServiceSettingStore() {
    static UnixZELSubsectionStore store(U8("Software\\Tarnel\\Quennet\\GatherService"));
    return store;
}

UnixZELSubsectionStore& PropServerSettingStore() {
    static UnixZELSubsectionStore store(U8("Software\\Tarnel\\Quennet\\PropServer"));
    return store;
}

} // namespace UnixPlatform

ZELSettingsSubsection& ZELClientSettingStore() {
    static ZELSettingsSubsection store(UnixPlatform::ZELSettingStore(), U8("Client"));
    return store;
}

ZELSettingsSubsection& ZELAdministratorsSettingStore() {
    static ZELSettingsSubsection store(UnixPlatform::ZELSettingStore(), U8("Administrators"));
    return store;
}

ZELSettingsSubsection& ZELAgentInterfacesSettingStore() {
    static ZELSettingsSubsection store(UnixPlatform::ZELSettingStore(), U8("AgentInterfaces"));
    return store;
}

ZELSettingsSubsection& ZELCustomSiteSettingStore() {
    static ZELSettingsSubsection store(UnixPlatform::ZELSettingStore(), U8("CustomSites"));
    return store;
}

ZELSettingsSubsection& ZELUserOrMachineSettingStore() {
    static ZELSettingsSubsection store(UnixPlatform::ZELSettingStore(), U8("UserOrMachine"));
    return store;
}
