// The report manager's views of the subscribed sites.
#include "agent/client/reports/ReportedAgentSites.h"

#include "agent/actions/ActionManager.h"
#include "agent/sites/Site.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <algorithm>

// One subscribed site as a report sees it.
class ReportedAgentSites::View final : public ReportedSite {
public:
    explicit View(Site& site) : site(site) {}
    std::string Name() const override { return UTF8ToStd(site.Name()); }
    ReportSiteHeader Header() const override {
        ReportSiteHeader header;
        header.name = Name();
        header.version = site.m_currentVersion;
        header.manyVersion = site.m_currentManyVersion;
        header.locatorDecoded = UTF8ToStd(site.SiteLocatorDecoded());
        return header;
    }
    MessageFileOwner& Files() override { return site; }
    bool IsActionType() const override {
        return site.m_siteType.IsActionSite() || site.m_siteType.IsOperatorSite() ||
               site.m_siteType.IsMailboxSite();
    }
    bool IsOperator() const override { return site.m_siteType.IsOperatorSite(); }
    bool IsCustom() const override { return site.m_siteType.IsCustomSite(); }
    FileLocation DeletedStore() const override {
        return StoragePath::GetSiteDeletedStoreLocation(site.Name());
    }
    FileLocation DataFolder() const override { return site.DataFolder(); }
    FileLocation ContentFolder() const override { return site.StorageFolder(); }
    bool IsChanged() const override { return site.m_changed; }
    void Save(std::uint64_t computerId) override { site.Save(computerId); }

    Site& site;
};

ReportedAgentSites::ReportedAgentSites() = default;
ReportedAgentSites::~ReportedAgentSites() = default;

std::vector<ReportedSite*> ReportedAgentSites::Sites() {
    Refresh();
    std::vector<ReportedSite*> sites;
    for (const auto& site : reported)
        sites.push_back(site.get());
    return sites;
}

ReportedSite* ReportedAgentSites::ActionSite() {
    Refresh();
    const Site* action = ActionManager::The().GetActionSite();
    return action ? Find(*action) : nullptr;
}

ReportedSite* ReportedAgentSites::SiteOf(const MessageFileOwner& owner) {
    Refresh();
    for (const auto& view : reported)
        if (static_cast<const MessageFileOwner*>(&view->site) == &owner) return view.get();
    return nullptr;
}

void ReportedAgentSites::Refresh() {
    std::vector<std::unique_ptr<View>> current;
    for (Site* site = Site::m_list; site != nullptr; site = site->Next()) {
        // Views already taken over into `current` leave empty places behind.
        auto kept = std::find_if(reported.begin(), reported.end(),
                                 [site](const auto& view) { return view && &view->site == site; });
        current.push_back(kept != reported.end() ? std::move(*kept)
                                                 : std::make_unique<View>(*site));
    }
    reported = std::move(current);
}

// The pointer of a site that is not listed is only compared, never followed.
ReportedSite* ReportedAgentSites::Find(const Site& site) {
    for (const auto& view : reported)
        if (&view->site == &site) return view.get();
    return nullptr;
}
