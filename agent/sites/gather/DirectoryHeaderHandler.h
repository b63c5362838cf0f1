// DirectoryHeaderHandler: the header handler of the directory request that starts a site
// synchronisation. On the way out it tells the relay which version of the site the agent holds;
// on the way back it picks out where the relay keeps the site's archives, how large they are, the
// server's date and the version served. Announced URLs are rebuilt on the scheme and host that the
// agent actually talked to (MergeHostWithPath).
#pragma once

#include "agent/net/relayio/HeaderHandler.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class DirectoryHeaderHandler : public HeaderHandler {
public:
    using HeaderHandler::HeaderHandler;

    // The base lines, then the gather request lines, each ended by CR LF.
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;
    // The base fields, then the gather response fields. A name counts only at the start of a
    // line, the first such match only; a missing header leaves its field as it was; a number
    // field takes the leading decimal digits after the blanks (none gives 0).
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override;

    // The announced full-site URL, differential URL and local address merged with the request.
    AutoUString<UTF8> GetFullsiteUrlString(const URL& requestURL) const;
    AutoUString<UTF8> GetDiffsiteUrlString(const URL& requestURL) const;
    AutoUString<UTF8> GetHttpLocalAddrString(const URL& requestURL) const;

    // The request's scheme and authority with the path of `announced`; empty for an empty
    // announcement, the announcement unchanged when it cannot be parsed or built.
    static AutoUString<UTF8> MergeHostWithPath(const URL& requestURL,
                                               const UStringRef<UTF8>& announced);

    // Filled from the response.
    CopiedUString<UTF8> serverDate;
    CopiedUString<UTF8> localAddress;
    CopiedUString<UTF8> diffsiteUrl;
    CopiedUString<UTF8> fullsiteUrl;
    CopiedUString<UTF8> mdirlistUrl;
    CopiedUString<UTF8> alldiffsUrl;
    CopiedUString<UTF8> singleFullsiteUrl;
    std::uint32_t serverSiteVersion = 0;
    std::uint64_t diffsiteSize = 0;
    std::uint64_t fullsiteSize = 0;
    std::uint64_t singleFullsiteSize = 0;

    // Filled by the caller before the request.
    static constexpr std::uint32_t noClientSiteVersion = 0xFFFFFFFF;
    CopiedUString<UTF8> lastServerDate;
    CopiedUString<UTF8> clientManyVersion;
    // noClientSiteVersion suppresses its line; 0 is sent.
    std::uint32_t clientSiteVersion = 0;
    std::uint32_t childSiteVersion = 0;
    bool clientValid = false;
    std::uint32_t deploymentSerialNumber = 0;
    bool countsPresent = false;
    std::uint32_t clientDeviceCount = 0;
    std::uint32_t mobileCount = 0;
    std::uint32_t serverCount = 0;
    std::uint32_t otherCount = 0;
    CopiedUString<UTF8> serverDatabase;
    CopiedUString<UTF8> serverOs;
};
