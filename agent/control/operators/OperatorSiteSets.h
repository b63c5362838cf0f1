// MastheadOperatorSetManager: keeps the operator set last read from the action-site masthead and
// brings the agent's operator sites in line with it and with the operators this computer is
// subscribed to (the client setting "Administrators"): operator sites that are no longer valid
// are removed, missing ones are added. Main thread only.
//
// What the resolution needs of the agent comes through OperatorSiteServices. Adding an operator
// site belongs to the start-up code above this folder, which installs its services; a removed
// site is announced and deleted as custom-site resolution does it, through the installed
// SubscriptionServices (the report manager's notice, the deletion through the advice pool).
#pragma once

#include "agent/masthead/MastheadOperatorSet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileLocation;
class Masthead;
class Site;
class URL;

class OperatorSiteServices {
public:
    virtual ~OperatorSiteServices() = default;
    // Subscribes the operator site of `name` with its sequence number from the action-site
    // masthead at `masthead`; null when it could not be made.
    virtual Site* AddOperatorSiteFromMasthead(const FileLocation& /*masthead*/,
                                              std::string_view /*name*/,
                                              std::uint32_t /*sequence*/) {
        return nullptr;
    }
    // The names of the "Administrators" settings array, in its order; the default reads the
    // agent's settings store.
    virtual std::vector<std::string> Administrators();
    // An agent-log entry without a site, and one under the site's heading; the defaults write
    // them to the agent log.
    virtual void LogEntry(std::string_view text);
    virtual void SiteLogEntry(Site& site, std::string_view text);
    // The report manager forgets the site, which is then deleted; the defaults go through the
    // installed SubscriptionServices.
    virtual void NotifyDeletionSite(Site& site);
    virtual void DeleteSite(Site& site);
    // A debug-log line; the default writes it to the debug log.
    virtual void DebugMessage(std::string_view text);

    // Installs the agent's services (null: the defaults); the caller keeps them alive.
    static void Install(OperatorSiteServices* services);
    static OperatorSiteServices& Current();
    // Whether the agent's services are installed (not the defaults).
    static bool IsInstalled();
};

class MastheadOperatorSetManager {
public:
    // Reads the operator set of the masthead `m` loaded from `masthead`; true when it differs
    // from the kept set, which it then replaces. A masthead without a valid operator list
    // empties the kept set. A masthead file that cannot be read again throws and leaves the kept
    // set as it was, so that a passing read failure removes no operator site.
    bool UpdateSet(const FileLocation& masthead, const Masthead& m);
    // Removes the operator sites that are no longer valid, then adds the missing ones.
    void ResolveOperatorSites(const FileLocation& masthead, const URL& actionSiteUrl);
    const MastheadOperatorSet& GetMastheadOperatorSet() const { return operatorSet; }

private:
    MastheadOperatorSet operatorSet;
};
