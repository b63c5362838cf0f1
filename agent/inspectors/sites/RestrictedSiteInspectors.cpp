// The relevance "restricted site": whether an allowed-sites list restricts this computer, and the
// subscribed sites that it allows, in the order of the site list.
#include "agent/inspectors/sites/AllowedSite.h"
#include "agent/inspectors/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"

namespace {

restricted_site Restricted_of_world() {
    return restricted_site();
}

boolean Enabled_Of(Of, const restricted_site& value) {
    return boolean(value.Enabled());
}

// The sites of the list that the value allows. Start takes the list's head; Next walks on from
// the current entry until one is allowed.
class restricted_site_iterator {
public:
    void Start(Of, const restricted_site&) {
        const auto* context =
            dynamic_cast<const InspectorSiteContext*>(Get_Generic_Inspector_Context());
        if (context == nullptr) throw NoInspectorContext();
        if (context->GetSiteList == nullptr) throw InspectorSiteContextError();
        current = context->GetSiteList();
    }
    bool Finished(Of, const restricted_site&) { return current == nullptr; }
    site Next(Of, const restricted_site& value) {
        while (current != nullptr) {
            const site candidate(current);
            current = current->next;
            const AutoUString<UTF8> url = candidate.SiteUrl();
            if (value.Allows(URL(url.Ref()), candidate.IsCustom())) return candidate;
        }
        throw NoSuchObject();
    }

private:
    const SiteMap* current = nullptr;
};

const Type<restricted_site, FingerprintingChoice::notFingerprinted> restrictedSiteType;
const Prop restricted("restricted site", "restricted sites", &Restricted_of_world,
                      DependsOnlyOnParameters);
const Prop enabled("enabled", "enableds", &Enabled_Of, DependsOnlyOnParameters);
// Reused while the site list keeps its change number.
const IteratedPropertyOfObject<restricted_site_iterator, site, restricted_site>
    allowedSites("allowed site", "allowed sites", &restricted_site_iterator::Start,
                 &restricted_site_iterator::Finished, &restricted_site_iterator::Next,
                 &DependsOnSiteList);

} // namespace
