// UIConnect: the callbacks through which the site, message and gathering code reports progress to
// a user interface and asks it for a few facts. The agent has no window of its own: most
// callbacks do nothing; the rest keep the action manager and the site-map change counter
// informed, answer for the stop request and give the site list. Main thread only.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>

class Site;
class SiteStatistics;
class MessageFile;
class MessageLocation;

// What the callbacks reach of the agent: the subscribed sites, the action manager, the message
// locations' notify flag, the stop request and the support addresses.
class UIConnectServices {
public:
    virtual ~UIConnectServices() = default;
    // The list of subscribed sites: its head, and the site after `site` (null at the end).
    virtual Site* FirstSite() { return nullptr; }
    virtual Site* NextSite(Site&) { return nullptr; }
    virtual void RemoveAdviceIndices(int, int) {}
    virtual bool GetUserNotify(const MessageLocation&) { return true; }
    virtual void SetUserNotify(MessageLocation&, bool) {}
    virtual void LocationRelevant(const MessageLocation&, bool) {}
    // The control manager's stop request.
    virtual bool GetStopRequest();
    virtual UStringRef<UTF8> TechSupportSite();
    virtual UStringRef<UTF8> TechSupportReplyTo();
};

class UIConnect {
public:
    // Plugs in the agent's services (null: the defaults); the caller keeps them alive.
    static void SetServices(UIConnectServices* services);

    static void MessageSiteStatus(const Site&, const SiteStatistics&) {}
    // The support site, built from its text on the first call and kept.
    static URL GetTechSupportSite();
    static UStringRef<UTF8> GetTechSupportReplyTo();
    static void ResetImportantCount() {}
    static void MessageFileClosing(MessageFile&) {}
    static void RemoveAdviceIndices(int first, int last);
    static void NewSite(Site&) {}
    // The set of sites changed: one site-map change.
    static void UpdateSite(Site&);
    static unsigned long GetSiteCount();
    // The site at position `index` (from 0) of the site list; null past the end.
    static Site* GetSite(unsigned long index);
    static void ProgressDownloadMessage(const char*) {}
    static void ProgressSyncSite() {}
    static void ProgressClearRange() {}
    static void ProgressSetRangeOnce(std::uint64_t) {}
    // Long transfers poll this: true once the agent is asked to stop.
    static bool ProgressGetStopped();
    static bool ProgressActive() { return false; }
    static void ProgressSetSiteMessage(const Site&, int, int) {}
    // Marks the location for user notification, tells the action manager and counts one
    // site-map change, relevant or not.
    static void LocationRelevant(MessageLocation& location, bool relevant);
    static void LocationChanged(const MessageLocation&) {}
    static void SiteDataChanged() {}
};
