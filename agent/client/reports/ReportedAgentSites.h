// ReportedAgentSites: the subscribed sites as the report manager sees them. One view per site of
// the site list, kept while the site stays subscribed, so that a view handed out stays valid
// while its site does; a site that is no longer listed (deleted, or replaced by a new object) has
// no view, so no view outlives its site.
#pragma once

#include "agent/reports/ReportManagerServices.h"

#include <memory>
#include <vector>

class MessageFileOwner;
class Site;

class ReportedAgentSites {
public:
    ReportedAgentSites();
    ~ReportedAgentSites();
    ReportedAgentSites(const ReportedAgentSites&) = delete;
    ReportedAgentSites& operator=(const ReportedAgentSites&) = delete;

    // In the order of the site list.
    std::vector<ReportedSite*> Sites();
    // The action manager's action site; null without one.
    ReportedSite* ActionSite();
    // The site that owns a content file; null for an owner that is no listed site.
    ReportedSite* SiteOf(const MessageFileOwner& owner);

private:
    class View;
    void Refresh();
    ReportedSite* Find(const Site& site);

    std::vector<std::unique_ptr<View>> reported;
};
