// The agent's named setting stores. Each accessor returns a store built on its first call and
// kept until exit; the first call must come before other threads use it (start-up, main thread).
//
//   UnixPlatform::ZELSettingStore()     dated settings under "Software\Tarnel\Morvane\Settings"
//   UnixPlatform::ZELSitesStore()       dated settings of sites, under ...\Settings\Sites
//   ZELClientSettingStore() and the others: one section of the settings store each
//   UnixPlatform::ZELGlobalOptionStore() and the others: plain values under one key path
#pragma once

#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/UnixZELSubsectionStore.h"
#include "agent/settings/ZELSubsectionSettings.h"

using ZELSettingsSubsection = ZELSubsectionSettings<SettingStore<UnixSettingIterator>>;

namespace UnixPlatform {

UnixSettingStore& ZELSettingStore();
UnixSettingStore& ZELSitesStore();

UnixZELSubsectionStore& ZELGlobalOptionStore();
UnixZELSubsectionStore& ZELServerClientRegister();
UnixZELSubsectionStore& GatherServiceSettingStore();
UnixZELSubsectionStore& PropServerSettingStore();

} // namespace UnixPlatform

// Sections "Client", "Administrators", "AgentInterfaces", "CustomSites" and "UserOrMachine".
ZELSettingsSubsection& ZELClientSettingStore();
ZELSettingsSubsection& ZELAdministratorsSettingStore();
ZELSettingsSubsection& ZELAgentInterfacesSettingStore();
ZELSettingsSubsection& ZELCustomSiteSettingStore();
ZELSettingsSubsection& ZELUserOrMachineSettingStore();
