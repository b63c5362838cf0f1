// A site as the heading of its agent-log entries shows it: its name and its decoded URL.
#pragma once

#include "agent/control/log/LogMessage.h"

#include <string>

class Site;

class SiteLogView final : public LogSiteView {
public:
    // The site's decoded locator is made on first use; the view only reads it.
    explicit SiteLogView(const Site& site) : site(const_cast<Site&>(site)) {}
    std::string Name() const override;
    std::string URL() const override;

private:
    Site& site;
};
