// Gather URLs and site tags. The last path component of a site's gather URL, its tag, names the
// site on the gathering server: "actionsite" for the master action site, "opsite" and a number
// for an operator site, "mailboxsite" and the computer id for the mailbox site, "CustomSite_"
// and a name for a custom site, anything else for an external content site. The operator and
// mailbox gather URLs are sister URLs of the action site's: the same URL with another tag.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

// The URL has no path, or a path without any component.
class URLHasNoLastComponent : public DebuggableException {};

class GatherURLInfo {
public:
    explicit GatherURLInfo(const UStringRef<UTF8>& text);
    explicit GatherURLInfo(const URL& url);
    GatherURLInfo(const GatherURLInfo&) = delete;
    GatherURLInfo& operator=(const GatherURLInfo&) = delete;

    // The last path component as written (still encoded, parameters included); empty without a
    // path or when the path ends in '/'.
    UStringRef<UTF8> SiteTag() const { return tag; }
    const URLInfo& Info() const { return info; }

    bool IsActionSite() const;
    bool IsOperatorSite() const;
    bool IsMailboxSite() const;
    bool IsCustomSite() const;
    // A non-empty tag of none of the four kinds.
    bool IsExternalSite() const;
    std::uint32_t OperatorSiteNumber() const;
    std::uint64_t MailboxSiteNumber() const;

    // Scheme and authority kept, the last path component replaced by `tag`; the query and the
    // fragment are dropped.
    URL BuildSisterURL(const UStringRef<UTF8>& tag) const;
    URL BuildActionSiteURL() const;

private:
    void Scan();

    URL url;
    URLInfo info;
    UStringRef<UTF8> tag;
};

UStringRef<UTF8> ActionSiteTag();
AutoUString<UTF8> OperatorSiteTag(std::uint32_t number);
AutoUString<UTF8> MailboxSiteTag(std::uint64_t computerId);
bool IsActionSiteTag(const UStringRef<UTF8>& tag);
bool IsOperatorSiteTag(const UStringRef<UTF8>& tag);
bool IsMailboxSiteTag(const UStringRef<UTF8>& tag);
bool IsCustomSiteTag(const UStringRef<UTF8>& tag);
// The number after "opsite": NotANumeral for none or a non-digit, NumeralTooLarge past 32 bits.
std::uint32_t OperatorSiteNumber(const UStringRef<UTF8>& tag);
// The computer id after "mailboxsite", 64 bits wide; the same exceptions past 64 bits.
std::uint64_t MailboxSiteNumber(const UStringRef<UTF8>& tag);
// 1 to 64 bytes, each an ASCII letter, digit, '_' or '-'.
bool ValidSiteTag(const UStringRef<UTF8>& tag);
URL BuildOperatorGatherURL(const URL& actionSiteURL, std::uint32_t number);
URL BuildMailboxSiteGatherURL(const URL& actionSiteURL, std::uint64_t computerId);
// The last path component's name, percent-decoded; empty for a path ending in '/'. Throws
// URLHasNoLastComponent without a path or without any component.
AutoUString<UTF8> LastComponentName(const URL& url);
AutoUString<UTF8> LastComponentName(const URLInfo& info);
