// MastheadParams: the deployment parameters that a signed masthead carries, condensed from its
// header set into one plain record with the defaults that apply when a header is absent, and the
// version and validity constants that go with them.
#pragma once

#include "agent/masthead/MastheadHeaderSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/versions/WinVersion.h"

#include <array>
#include <cstdint>
#include <string>

// The header set's client-certificate periods under the names the agent's settings use.
inline constexpr TimeInterval cDefaultClientCertificateValidity = DefaultClientCertificateValidity;
inline constexpr TimeInterval cLegacyClientCertificateValidity = LegacyClientCertificateValidity;
inline constexpr TimeInterval cDefaultClientCertificateRefreshBeforeExpirationPeriod =
    DefaultClientCertificateRefreshBeforeExpirationPeriod;

// The period names of the gather interval, in index order.
inline constexpr std::array<const char*, 11> gatherIntervalStrings = {
    "Fifteen Minutes", "Half Hour", "Hour",      "Eight Hours", "Half Day",  "Day",
    "Two Days",        "Week",      "Two Weeks", "Month",       "Two Months"};

struct MastheadParams {
    static constexpr std::uint32_t defaultPort = 52311;
    // The "Day" entry of gatherIntervalStrings.
    static constexpr std::uint32_t defaultGatherIntervalIndex = 5;

    std::uint32_t port = defaultPort;
    std::uint32_t gatherIntervalIndex = defaultGatherIntervalIndex;
    std::uint32_t actionLockController = 0;
    std::uint32_t actionLockState = 1;
    std::uint32_t actionLockMinutes = 0;
    std::string actionLockOmitSite;
    bool archiveAllowUTF8 = false;
    std::string zqvCharset;
    std::string reportCharset = "utf-8";
    bool requireFIPS = false;
    bool disableSHA1Signatures = false;
    bool disableSHA1Downloads = false;
    bool requireTLS12 = false;
    std::string minimumSupportedClientLevel;
    std::string minimumSupportedRelayLevel;
    std::string tlsCiphers;
    std::string fallbackServer;
    TimeInterval clientCertificateMaxValidity;
    TimeInterval clientCertificateRefreshBefore;

    // The "no version" value: 0.0.0.0 with four parts.
    static const WinVersion WinVersionZero;
    static const WinVersion WinVersionNineZero;
    static const WinVersion WinVersionNineOne;
    static const WinVersion WinVersionNineTwo;
    static const WinVersion WinVersionNineThree;
    static const WinVersion WinVersionNineFour;
    static const WinVersion WinVersionNineFive;
    static const WinVersion WinVersionNineSix;
    static const WinVersion WinVersionNineSeven;
    static const WinVersion WinVersionNineFiveSix;
};

// Every field equal, texts byte for byte.
bool operator==(const MastheadParams& a, const MastheadParams& b);

// The interval of a period name, as the masthead's update frequency reads it.
TimeInterval MakeMastheadPeriod(ConstData text);

// The parameters of a masthead's header set. A gather URL that cannot be parsed, or whose port is
// not a number, keeps the default port.
MastheadParams GetMastheadParameters(const MastheadHeaderSet& headers);
