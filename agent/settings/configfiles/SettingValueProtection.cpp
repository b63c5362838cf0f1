// The installed protector of secret setting values.
#include "agent/settings/configfiles/SettingValueProtection.h"

#include <atomic>

namespace {

std::atomic<SettingValueProtector> installedProtector{nullptr};

} // namespace

void InstallSettingValueProtector(SettingValueProtector protector) {
    installedProtector = protector;
}

AutoUString<UTF8> ProtectSettingValue(const UStringRef<UTF8>& text) {
    const SettingValueProtector protector = installedProtector;
    if (!protector) throw NoSettingValueProtector();
    return protector(text);
}
