// What site subscription and custom-site resolution need from the layers above the sites: the
// masthead's relevance guard, the debug and site logs, the computer id saved with a new site, the
// CPU budget, the request for a full report, the action site and its masthead, the "CustomSites"
// setting, the subscription of a custom site (the agent's start-up code), the report manager's
// notice of a deleted site and the evaluation manager's site-set-changed flag. The agent installs
// its services at start-up; reaching them before raises MissingSubscriptionServices.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <string_view>
#include <vector>

class MastheadRelevanceGuard;
class Site;

// The subscription services were reached before the agent installed them.
class MissingSubscriptionServices : public DebuggableException {};

class SubscriptionServices {
public:
    virtual ~SubscriptionServices() = default;

    // The guard that evaluates a masthead's relevance in the agent's inspector context.
    virtual MastheadRelevanceGuard* RelevanceGuard() = 0;
    // The debug log's masthead-incompatible and invalid-signature messages, and a plain line.
    virtual void MastheadIncompatible() = 0;
    virtual void MastheadInvalidSignature() = 0;
    virtual void DebugMessage(std::string_view text) = 0;

    // Lets the agent's CPU budget pace the work.
    virtual void YieldCpu() = 0;
    // The computer id that a new site is saved with.
    virtual std::uint64_t ComputerId() = 0;
    // Asks for a full report at the next report.
    virtual void SetFullReportNeeded() = 0;

    // The subscribed master action site, or null.
    virtual Site* ActionSite() = 0;
    // Where the action site's masthead is kept.
    virtual FileLocation ActionMastheadLocation() = 0;
    // The custom sites the "CustomSites" settings name, in their order: a setting's value when it
    // is a custom site name (what "custom site subscribe" stores under the tag), else its name.
    virtual std::vector<CopiedUString<UTF8>> CustomSiteNames() = 0;
    // Subscribes the custom site `name` from the action-site masthead at `masthead`; the site or
    // null.
    virtual Site* SubscribeCustomSite(const FileLocation& masthead,
                                      const UStringRef<UTF8>& name) = 0;
    // An entry in the site's log.
    virtual void SiteLogEntry(Site& site, std::string_view text) = 0;
    // Tells the report manager that the site is about to be deleted.
    virtual void NotifyDeletionSite(Site& site) = 0;
    // Deletes the site with its content and index entries (through the advice pool).
    virtual void DeleteSite(Site& site) = 0;
    // Marks the evaluation manager's set of sites as changed.
    virtual void MarkSiteSetChanged() = 0;

    // Installs the agent's services (null: none); the caller keeps them alive.
    static void Install(SubscriptionServices* services);
    // The installed services; MissingSubscriptionServices when there are none.
    static SubscriptionServices& Current();
    static bool IsInstalled();
};

// The custom sites the "CustomSites" settings name, in the store's order: a setting's value when
// it is a custom site name (what "custom site subscribe" stores under the tag), else its name.
std::vector<CopiedUString<UTF8>> CustomSiteNamesFromSettings();
