// The operator-site sets: the kept operator set of the action-site masthead, and the pass that
// removes operator sites no longer valid and adds the missing ones.
#include "agent/control/operators/OperatorSiteSets.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/sitelog/SiteLogView.h"
#include "agent/settings/arrays/SettingArray.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/Site.h"
#include "agent/sites/masthead/Masthead.h"
#include "foundation/core/textview/StdTextViews.h"

#include <algorithm>

namespace {

// RemovalReason returns one of these two texts to say that a site must go and an empty view to say
// that it stays, so neither text may become empty.
constexpr std::string_view cOperatorNoLongerValid =
    "Removing operator site (operator no longer valid)";
constexpr std::string_view cOperatorUrlMismatch = "Removing operator site (url mismatch)";
constexpr std::string_view cAdministratorType = "Administrator";

// The one pointer behind Install, IsInstalled and Current, handed out by reference so that Install
// can assign through it. It starts as null and owns nothing.
OperatorSiteServices*& InstalledOperatorSiteServices() {
    static OperatorSiteServices* services = nullptr;
    return services;
}

// Compares byte for byte, so "JANE" does not count as listed when the setting says "jane".
bool IsListed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An operator that may have an operator site: listed in the masthead and not an administrator.
bool MayHaveOperatorSite(const MastheadOperator& op) {
    // The address is compared, not the content: FindOperator hands back a reference, and this
    // shared object is no entry of the masthead's list.
    return &op != &MastheadOperator::AnyAdminOperator() && op.type != cAdministratorType;
}

// Why the operator site must go (empty: it stays).
std::string_view RemovalReason(Site& site, const MastheadOperatorSet& operators,
                               const std::vector<std::string>& administrators,
                               const URL& actionSiteUrl) {
    const SiteType& type = site.m_siteType;
    const MastheadOperator& op = operators.FindOperator(type.GetOperatorName());
    // All three must hold: a masthead entry that may have a site, a subscription, and the same
    // sequence number. A site made for jane with 3 goes once the masthead gives her 5.
    if (!MayHaveOperatorSite(op) || !IsListed(administrators, UTF8ToStd(type.GetOperatorName())) ||
        type.GetSequenceNumber() != op.sequence)
        return cOperatorNoLongerValid;
    // The sequence numbers are equal by now, so a difference here comes from the address alone.
    if (!(BuildOperatorGatherURL(actionSiteUrl, type.GetSequenceNumber()) == site.m_siteLocator))
        return cOperatorUrlMismatch;
    return {};
}

// Asks for the name only, not for sequence number or URL. That is enough after the removal pass,
// which has already taken out sites where those differ.
bool HasOperatorSite(const std::string& name) {
    for (Site* site = Site::m_list; site != nullptr; site = site->Next())
        if (site->m_siteType.IsOperatorSite() &&
            UTF8ToStd(site->m_siteType.GetOperatorName()) == name)
            return true;
    return false;
}

} // namespace

std::vector<std::string> SubscribedOperatorNames() {
    const SettingArray names(U8("Administrators"));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.GetCount(); ++i)
        out.push_back(UTF8ToStd(names.Get(i)));
    return out;
}

void OperatorSiteLogEntry(Site& site, std::string_view text) {
    Log::MakeEntry(SiteLogView(site), text);
}

bool OperatorSiteServices::IsInstalled() {
    return InstalledOperatorSiteServices() != nullptr;
}

void OperatorSiteServices::Install(OperatorSiteServices* services) {
    InstalledOperatorSiteServices() = services;
}

OperatorSiteServices& OperatorSiteServices::Current() {
    OperatorSiteServices* installed = InstalledOperatorSiteServices();
    if (installed == nullptr) throw MissingOperatorSiteServices();
    return *installed;
}

bool MastheadOperatorSetManager::UpdateSet(const FileLocation& masthead, const Masthead& m) {
    OperatorSiteServices& services = OperatorSiteServices::Current();
    // Read into a local set, so that a throw from OperatorSet leaves the kept one untouched.
    MastheadOperatorSet read;
    if (m.OperatorSet(masthead, read)) {
        services.DebugMessage("Valid operator set loaded from action site masthead");
    } else {
        // Drops whatever a failed read may have left, so that the comparison below is with an
        // empty set.
        read.Clear();
        services.DebugMessage("No valid operator set in action site masthead");
    }
    if (read == operatorSet) return false;
    operatorSet = read;
    return true;
}

void MastheadOperatorSetManager::ResolveOperatorSites(const FileLocation& masthead,
                                                      const URL& actionSiteUrl) {
    OperatorSiteServices& services = OperatorSiteServices::Current();
    // Fetched once, so that both passes judge by the same list.
    const std::vector<std::string> administrators = services.Administrators();

    for (Site* site = Site::m_list; site != nullptr;) {
        // Taken before the site can be deleted, since its link must not be read afterwards.
        Site* next = site->Next();
        if (site->m_siteType.IsOperatorSite()) {
            const std::string_view reason =
                RemovalReason(*site, operatorSet, administrators, actionSiteUrl);
            if (!reason.empty()) {
                // The entry and the notice both use the site, so the deletion comes last.
                services.SiteLogEntry(*site, reason);
                services.NotifyDeletionSite(*site);
                services.DeleteSite(*site);
            }
        }
        site = next;
    }

    for (const std::string& name : administrators) {
        // Looked up anew for each name, so a name listed twice gets no second site once the first
        // is in the list.
        if (HasOperatorSite(name)) continue;
        const MastheadOperator& op = operatorSet.FindOperator(StdToUTF8Ref(name));
        if (!MayHaveOperatorSite(op)) continue;
        services.LogEntry("Adding operator site (" + name + ")");
        // The result is not looked at: a name whose site could not be made is tried again at the
        // next resolution.
        services.AddOperatorSiteFromMasthead(masthead, name, op.sequence);
    }
}
