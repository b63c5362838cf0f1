#include "agent/control/sitelog/SiteLogView.h"

#include "agent/sites/Site.h"
#include "foundation/core/textview/StdTextViews.h"

std::string SiteLogView::Name() const {
    return UTF8ToStd(site.Name());
}

std::string SiteLogView::URL() const {
    return UTF8ToStd(site.SiteLocatorDecoded());
}
