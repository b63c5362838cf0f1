// MastheadOperatorSetManager: keeps the operator set last read from the action-site masthead and
// brings the agent's operator sites in line with it and with the operators this computer is
// subscribed to (the client setting "Administrators"): operator sites that are no longer valid
// are removed, missing ones are added. Main thread only.
//
// A site is removed as custom-site resolution removes one, through the installed
// SubscriptionServices (its site-log entry, the report manager's notice, the deletion through the
// advice pool). Adding an operator site belongs to the start-up code above this folder; it comes
// through OperatorSiteServices, which the start-up installs.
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
    // An agent-log entry without a site; the default writes it to the agent log.
    virtual void LogEntry(std::string_view text);
    // A debug-log line; the default writes it to the debug log.
    virtual void DebugMessage(std::string_view text);

    // Installs the agent's services (null: the defaults); the caller keeps them alive.
    static void Install(OperatorSiteServices* services);
    static OperatorSiteServices& Current();
};

class MastheadOperatorSetManager {
public:
    // Reads the operator set of the masthead `m` loaded from `masthead`; true when it differs
    // from the kept set, which it then replaces. A masthead without a valid operator list
    // empties the kept set.
    bool UpdateSet(const FileLocation& masthead, const Masthead& m);
    // Removes the operator sites that are no longer valid, then adds the missing ones.
    void ResolveOperatorSites(const FileLocation& masthead, const URL& actionSiteUrl);
    const MastheadOperatorSet& GetMastheadOperatorSet() const { return operatorSet; }

private:
    MastheadOperatorSet operatorSet;
};
