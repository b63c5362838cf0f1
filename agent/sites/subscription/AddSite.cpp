// Loading a masthead for a subscription and making the site it describes.
#include "agent/sites/subscription/AddSite.h"

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteNames.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/CustomSites.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>

namespace {

// Loads the masthead; false after the debug message that says why it was refused.
bool LoadCheckedMasthead(const FileLocation& location, Masthead& out, MastheadRelevanceGuard& guard,
                         SubscriptionServices& services) {
    try {
        out.Load(location, location, guard);
    } catch (const NotASignedMessage&) {
        services.MastheadIncompatible();
        return false;
    } catch (const NoVerifiedSignature&) {
        services.MastheadInvalidSignature();
        return false;
    } catch (const NoAuthorizedSignature&) {
        services.MastheadIncompatible();
        return false;
    } catch (const InvalidMastheadError&) {
        if (out.badSignature)
            services.MastheadInvalidSignature();
        else
            services.MastheadIncompatible();
        return false;
    }
    return true;
}

} // namespace

bool ParseMasthead(const FileLocation& location, Masthead& out, bool evaluate) {
    SubscriptionServices& services = SubscriptionServices::Current();
    EveryMastheadRelevant unevaluated;
    MastheadRelevanceGuard* guard = evaluate ? services.RelevanceGuard() : nullptr;
    if (!LoadCheckedMasthead(location, out, guard ? *guard : unevaluated, services)) return false;
    if (!out.IsAuthorized() || out.gatherURL.UText().IsEmpty()) {
        services.MastheadIncompatible();
        return false;
    }
    return true;
}

AddSite::AddSite(const Masthead& masthead) : masthead_(masthead) {}

AddSite::AddSite(const Masthead& masthead, std::uint64_t computerId)
    : masthead_(masthead), mailbox_(true), computerId_(computerId) {}

AddSite::AddSite(const Masthead& masthead, const UStringRef<UTF8>& customName)
    : masthead_(masthead), customName_(customName) {}

AddSite::AddSite(const Masthead& masthead, const UStringRef<UTF8>& operatorName,
                 std::uint32_t operatorNumber)
    : masthead_(masthead), operatorName_(operatorName), operatorNumber_(operatorNumber) {}

Site* AddSite::GetSite(bool reportNew) {
    if (site_ != nullptr) return site_;
    SubscriptionServices& services = SubscriptionServices::Current();
    services.YieldCpu();
    site_ = AddTypeOfSite(reportNew);
    if (site_ != nullptr) site_->Save(services.ComputerId());
    return site_;
}

Site* AddSite::AddTypeOfSite(bool reportNew) {
    const URL& gatherURL = masthead_.gatherURL;
    URL url;
    if (mailbox_)
        url = BuildMailboxSiteGatherURL(gatherURL, computerId_);
    else if (!customName_.Ref().IsEmpty())
        url = BuildCustomSiteGatherURL(gatherURL, customName_.Ref());
    else if (!operatorName_.Ref().IsEmpty())
        url = BuildOperatorGatherURL(gatherURL, operatorNumber_);
    else
        url = gatherURL;
    if (Site::FindSite(url) != nullptr) return nullptr;
    AddingSite(url, reportNew);
    return Site::FindSite(url);
}

CopiedUString<UTF8> AddSite::SiteName(const URL& url) const {
    if (!operatorName_.Ref().IsEmpty())
        return CopiedUString<UTF8>(OperatorSiteTag(operatorNumber_).Ref());
    if (!customName_.Ref().IsEmpty()) return CopiedUString<UTF8>(customName_.Ref());
    if (mailbox_) return CopiedUString<UTF8>(U8("mailboxsite"));
    return CopiedUString<UTF8>(
        CreateSiteNameFromMasthead(url.UText(), StdToUTF8Ref(masthead_.siteName)).Ref());
}

void AddSite::AddingSite(const URL& url, bool reportNew) {
    const SiteType type(masthead_.mastheadType == MastheadType::ActionSite, operatorNumber_,
                        operatorName_.Ref(), customName_.Ref(), mailbox_);
    const CopiedUString<UTF8> name = SiteName(url);
    Site* site = Site::CreateSite(type, url, name.Ref(), StdToUTF8Ref(masthead_.from));
    if (site == nullptr) return;
    site->m_organization = StdToUTF8Ref(masthead_.OrganizationName());
    site->m_mastheadType = masthead_.mastheadType;
    if (!reportNew || !site->m_newSiteFolder) return;
    SubscriptionServices& services = SubscriptionServices::Current();
    services.SetFullReportNeeded();
    services.DebugMessage("Sending full report as creating directory for site: " +
                          UTF8ToStd(name.Ref()));
}
