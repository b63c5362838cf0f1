// MastheadOperatorSetManager: keeps the operator set last read from the action-site masthead and
// brings the agent's operator sites in line with it and with the operators this computer is
// subscribed to (the client setting "Administrators"): operator sites that are no longer valid
// are removed, missing ones are added. Main thread only.
//
// What the resolution needs of the agent comes through OperatorSiteServices, which the agent's
// start-up installs (agent/client); a resolution reached while none is installed raises
// MissingOperatorSiteServices. Adding an operator site belongs to the start-up code above this
// folder; a removed site is announced and deleted as custom-site resolution does it (the report
// manager's notice, the deletion through the advice pool).
#pragma once

#include "agent/masthead/MastheadOperatorSet.h"
#include "foundation/core/exceptions/DebuggableException.h"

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
    virtual Site* AddOperatorSiteFromMasthead(const FileLocation& masthead, std::string_view name,
                                              std::uint32_t sequence) = 0;
    // The operators this computer is subscribed to, in their order (SubscribedOperatorNames).
    virtual std::vector<std::string> Administrators() = 0;
    // An agent-log entry without a site, and one under the site's heading (OperatorSiteLogEntry).
    virtual void LogEntry(std::string_view text) = 0;
    virtual void SiteLogEntry(Site& site, std::string_view text) = 0;
    // The report manager forgets the site, which is then deleted (as the installed
    // SubscriptionServices do it).
    virtual void NotifyDeletionSite(Site& site) = 0;
    virtual void DeleteSite(Site& site) = 0;
    // A debug-log line.
    virtual void DebugMessage(std::string_view text) = 0;

    // Installs the agent's services (null: none); the caller keeps them alive.
    static void Install(OperatorSiteServices* services);
    // The installed services; throws MissingOperatorSiteServices when there are none.
    static OperatorSiteServices& Current();
    // Whether services are installed.
    static bool IsInstalled();
};

// The operator sites were resolved while no services were installed.
class MissingOperatorSiteServices : public DebuggableException {};

// The names of the "Administrators" settings array of the agent's settings store, in its order.
std::vector<std::string> SubscribedOperatorNames();
// An agent-log entry under the heading of the site (its name and decoded URL).
void OperatorSiteLogEntry(Site& site, std::string_view text);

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
