// UIConnect: the callbacks through which the site, message and gathering code reports progress to
// a user interface and asks it for a few facts. The agent has no window of its own: most
// callbacks do nothing; the rest keep the action manager and the site-map change counter
// informed, answer for the stop request and give the site list. Main thread only.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>

class Site;
class SiteStatistics;
class MessageFile;
class MessageLocation;

// What the callbacks reach of the agent: the subscribed sites, the action manager, the message
// locations' notify flag and the stop request. The agent implements it over its managers
// (agent/client); a callback that needs it while none is installed raises MissingUIConnectServices.
class UIConnectServices {
public:
    virtual ~UIConnectServices() = default;
    // The list of subscribed sites: its head, and the site after `site` (null at the end).
    virtual Site* FirstSite() = 0;
    virtual Site* NextSite(Site& site) = 0;
    // The action manager's RemoveAdviceIndices and LocationRelevant.
    virtual void RemoveAdviceIndices(int first, int last) = 0;
    virtual void LocationRelevant(const MessageLocation& location, bool relevant) = 0;
    // The location's user-notify flag.
    virtual bool GetUserNotify(const MessageLocation& location) = 0;
    virtual void SetUserNotify(MessageLocation& location, bool on) = 0;
    // The control manager's stop request.
    virtual bool GetStopRequest() = 0;
};

// A callback needed the agent's services while none were installed.
class MissingUIConnectServices : public DebuggableException {};

class UIConnect {
public:
    // Plugs in the agent's services (null: none); the caller keeps them alive.
    static void SetServices(UIConnectServices* services);
    // Whether services are installed.
    static bool HasServices();

    static void MessageSiteStatus(const Site&, const SiteStatistics&) {}
    // The support site, built from the program's fixed text on the first call and kept, and the
    // program's fixed reply-to address for support mail.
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
