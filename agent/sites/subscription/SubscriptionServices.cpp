// The installed subscription services and the custom site names of the settings.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/sites/subscription/CustomSites.h"

namespace {

SubscriptionServices*& InstalledSubscriptionServices() {
    static SubscriptionServices* services = nullptr;
    return services;
}

} // namespace

std::vector<CopiedUString<UTF8>> CustomSiteNamesFromSettings() {
    // "custom site subscribe TAG as NAME" stores the site's name as the value of a setting named
    // by the tag; a setting named by the site itself names it too.
    std::vector<CopiedUString<UTF8>> names;
    for (UnixSettingIterator settings =
             UnixPlatform::ZELSettingStore().IteratorForSection(U8("CustomSites"));
         !settings.AtEnd(); ++settings) {
        UnixSetting& setting = settings.Current();
        if (!setting.Exists() || setting.Deleted()) continue;
        const CopiedUString<UTF8>& name = setting.Name();
        if (HasCustomSitePrefix(name.Ref())) {
            names.push_back(name);
            continue;
        }
        const CopiedUString<UTF8>& value = setting.Value();
        names.push_back(HasCustomSitePrefix(value.Ref()) ? value : name);
    }
    return names;
}

void SubscriptionServices::Install(SubscriptionServices* services) {
    InstalledSubscriptionServices() = services;
}

bool SubscriptionServices::IsInstalled() {
    return InstalledSubscriptionServices() != nullptr;
}

SubscriptionServices& SubscriptionServices::Current() {
    SubscriptionServices* installed = InstalledSubscriptionServices();
    if (installed == nullptr) throw MissingSubscriptionServices();
    return *installed;
}
