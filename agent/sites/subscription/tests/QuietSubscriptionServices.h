// A test-side base for doubles of the subscription services: every request but the site-set
// change is answered as an agent without an action site, a guard or a log would answer it; sites
// are deleted through the advice pool. `Base` is SubscriptionServices or a share of it that
// supplies the site-set change.
#pragma once

#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/subscription/SubscriptionServices.h"

template <class Base = SubscriptionServices>
class QuietSubscriptionServices : public Base {
public:
    MastheadRelevanceGuard* RelevanceGuard() override { return nullptr; }
    void MastheadIncompatible() override {}
    void MastheadInvalidSignature() override {}
    void DebugMessage(std::string_view) override {}
    void YieldCpu() override {}
    std::uint64_t ComputerId() override { return 0; }
    void SetFullReportNeeded() override {}
    Site* ActionSite() override { return nullptr; }
    FileLocation ActionMastheadLocation() override { return FileLocation(); }
    std::vector<CopiedUString<UTF8>> CustomSiteNames() override {
        return CustomSiteNamesFromSettings();
    }
    Site* SubscribeCustomSite(const FileLocation&, const UStringRef<UTF8>&) override {
        return nullptr;
    }
    void SiteLogEntry(Site&, std::string_view) override {}
    void NotifyDeletionSite(Site&) override {}
    void DeleteSite(Site& site) override { AdvicePool::DeleteSite(site); }
};
