// The default subscription services and the installed ones.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/subscription/CustomSites.h"

namespace {

SubscriptionServices*& InstalledSubscriptionServices() {
    static SubscriptionServices* services = nullptr;
    return services;
}

} // namespace

FileLocation SubscriptionServices::ActionMastheadLocation() {
    return UnixPlatform::ActionMasthead();
}

std::vector<CopiedUString<UTF8>> SubscriptionServices::CustomSiteNames() {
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

void SubscriptionServices::DeleteSite(Site& site) {
    AdvicePool::DeleteSite(site);
}

void SubscriptionServices::Install(SubscriptionServices* services) {
    InstalledSubscriptionServices() = services;
}

bool SubscriptionServices::IsInstalled() {
    return InstalledSubscriptionServices() != nullptr;
}

SubscriptionServices& SubscriptionServices::Current() {
    static SubscriptionServices defaults;
    SubscriptionServices* installed = InstalledSubscriptionServices();
    return installed ? *installed : defaults;
}
