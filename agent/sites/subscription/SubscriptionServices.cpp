// The default subscription services and the installed ones.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/settings/PlatformOptions.h"
#include "agent/settings/arrays/SettingArray.h"
#include "agent/sites/advice/AdvicePool.h"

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
    const SettingArray array(U8("CustomSites"));
    std::vector<CopiedUString<UTF8>> names;
    names.reserve(array.GetCount());
    for (std::size_t i = 0; i < array.GetCount(); ++i)
        names.emplace_back(array.Get(i));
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
