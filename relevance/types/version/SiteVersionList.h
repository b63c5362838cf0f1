// SiteVersionList: the relevance "site version list", the version of a site's content as 128
// unsigned 32-bit components compared one by one. Components not written are 0, so "1,2,3" and
// "1,2,3,0,0" are the same list. Lists are totally ordered component by component, and one list
// "contains" another when it is at least as new in every component.
#pragma once

#include "foundation/text/versions/ManyVersion.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

class SiteVersionList {
public:
    static constexpr const char* inspectorTypeName = "site version list";

    // All components 0.
    SiteVersionList() = default;
    explicit SiteVersionList(const ManyVersion& components) : components(components) {}

    ConstManyVersionRef Components() const { return components.Ref(); }

private:
    ManyVersion components;
};

boolean operator==(const SiteVersionList& a, const SiteVersionList& b);
boolean operator<=(const SiteVersionList& a, const SiteVersionList& b);
boolean operator<(const SiteVersionList& a, const SiteVersionList& b);
// Every component of `a` is at least the same component of `b`.
boolean Contains(const SiteVersionList& a, const SiteVersionList& b);

// The components up to the last non-zero one, in decimal, separated by ","; "" for all zeros.
inspector_string SiteVersionListToString(const SiteVersionList& list);
// Each run of digits is the next component (a numeral beyond 32 bits is 4294967295); commas and
// white space between them are skipped; the first other byte ends the list. Never fails.
SiteVersionList StringToSiteVersionList(const inspector_string& text);
// The component at `index` from 0; 0 beyond the 128th; NoSuchObject for a negative index.
integer SiteVersionListComponent(const integer& index, Of, const SiteVersionList& list);
