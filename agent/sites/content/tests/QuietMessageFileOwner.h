// A test-side base of the content files' owner that answers as a bare owner would: changes are
// not recorded, the owner is not marked for evaluation, has no site-map entry or locator and is
// neither an action site nor a custom site. A double overrides what its test watches.
#pragma once

#include "agent/sites/content/MessageFileOwner.h"

class QuietMessageFileOwner : public MessageFileOwner {
public:
    void MessageFileChanged() override {}
    void MarkChanged() override {}
    bool MarkedForEvaluation() const override { return false; }
    void UnprocessedCountChanged(std::uint32_t) override {}
    const SiteMap* SiteMapEntry() const override { return nullptr; }
    UStringRef<UTF8> SiteLocatorText() const override { return {}; }
    bool IsActionSite() const override { return false; }
    bool IsCustomSite() const override { return false; }
};
