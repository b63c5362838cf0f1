#include "agent/settings/masthead/MastheadParameters.h"
#include "foundation/core/bytes/Ascii.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

const WinVersion MastheadParams::WinVersionZero = WinVersion::FromParts({0, 0, 0, 0});
const WinVersion MastheadParams::WinVersionNineZero = WinVersion::FromParts({9, 0});
const WinVersion MastheadParams::WinVersionNineOne = WinVersion::FromParts({9, 1});
const WinVersion MastheadParams::WinVersionNineTwo = WinVersion::FromParts({9, 2});
const WinVersion MastheadParams::WinVersionNineThree = WinVersion::FromParts({9, 3});
const WinVersion MastheadParams::WinVersionNineFour = WinVersion::FromParts({9, 4});
const WinVersion MastheadParams::WinVersionNineFive = WinVersion::FromParts({9, 5});
const WinVersion MastheadParams::WinVersionNineSix = WinVersion::FromParts({9, 6});
const WinVersion MastheadParams::WinVersionNineSeven = WinVersion::FromParts({9, 7});
const WinVersion MastheadParams::WinVersionNineFiveSix = WinVersion::FromParts({9, 5, 6});

namespace {

// The action-lock controller names, sorted by name; a name outside the table gives 0.
constexpr std::pair<std::string_view, std::uint32_t> cLockControllers[] = {
    {"client", 1}, {"console", 0}, {"nobody", 2}};

std::uint32_t LockControllerValue(std::string_view name) {
    const auto* found =
        std::lower_bound(std::begin(cLockControllers), std::end(cLockControllers), name,
                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    return found != std::end(cLockControllers) && found->first == name ? found->second : 0;
}

std::uint32_t GatherPort(const std::string& url) {
    try {
        const URLInfo info{ConstData(std::string_view(url))};
        if (info.HasAuthority() && info.HasPort()) return info.Port();
    } catch (const DebuggableException&) {
        // Not a URL, or a port that is no number: the default stands.
    }
    return MastheadParams::defaultPort;
}

} // namespace

bool operator==(const MastheadParams& a, const MastheadParams& b) {
    return a.port == b.port && a.gatherIntervalIndex == b.gatherIntervalIndex &&
           a.actionLockController == b.actionLockController &&
           a.actionLockState == b.actionLockState && a.actionLockMinutes == b.actionLockMinutes &&
           a.actionLockOmitSite == b.actionLockOmitSite &&
           a.archiveAllowUTF8 == b.archiveAllowUTF8 && a.zqvCharset == b.zqvCharset &&
           a.reportCharset == b.reportCharset && a.requireFIPS == b.requireFIPS &&
           a.disableSHA1Signatures == b.disableSHA1Signatures &&
           a.disableSHA1Downloads == b.disableSHA1Downloads && a.requireTLS12 == b.requireTLS12 &&
           a.minimumSupportedClientLevel == b.minimumSupportedClientLevel &&
           a.minimumSupportedRelayLevel == b.minimumSupportedRelayLevel &&
           a.tlsCiphers == b.tlsCiphers && a.fallbackServer == b.fallbackServer &&
           a.clientCertificateMaxValidity == b.clientCertificateMaxValidity &&
           a.clientCertificateRefreshBefore == b.clientCertificateRefreshBefore;
}

TimeInterval MakeMastheadPeriod(ConstData text) {
    TimeInterval result;
    MastheadPeriodMaker maker;
    DataReceiver& receiver = maker(result);
    receiver.Start();
    receiver.Receive(text);
    receiver.ReceiveEnd();
    return result;
}

MastheadParams GetMastheadParameters(const MastheadHeaderSet& headers) {
    MastheadParams params;
    params.zqvCharset = GetZQVEncodingName();

    params.port = GatherPort(headers.gatherURL);

    for (std::size_t index = 0; index < gatherIntervalStrings.size(); ++index) {
        if (MakeMastheadPeriod(ConstData(std::string_view(gatherIntervalStrings[index]))) ==
            headers.updateFrequency) {
            params.gatherIntervalIndex = static_cast<std::uint32_t>(index);
            break;
        }
    }

    params.actionLockController = LockControllerValue(headers.actionLockController);

    const std::string& initial = headers.actionLockInitial;
    if (Ascii::EqualIgnoringCase(ConstData(std::string_view(initial)), ConstData("on"))) {
        params.actionLockState = 0;
        params.actionLockMinutes = 5;
    } else if (Ascii::EqualIgnoringCase(ConstData(std::string_view(initial)), ConstData("off"))) {
        params.actionLockState = 2;
        params.actionLockMinutes = 5;
    } else {
        params.actionLockState = 1;
        params.actionLockMinutes =
            ReadAsciiDecimalNumeral32WithDefault(ConstData(std::string_view(initial)), 0) / 60;
    }

    if (headers.GetOmitCount() > 1) params.actionLockOmitSite = headers.GetOmit(1);

    params.archiveAllowUTF8 = headers.archiveAllowUTF8 != 0;
    if (!headers.zqvCharset.empty()) params.zqvCharset = headers.zqvCharset;
    if (!headers.reportCharset.empty()) params.reportCharset = headers.reportCharset;
    params.requireFIPS = headers.requireFIPSCryptography != 0;
    params.disableSHA1Signatures = headers.DisableSHA1Signatures();
    params.disableSHA1Downloads = headers.DisableSHA1Downloads();
    params.requireTLS12 = headers.requireTLS12 != 0;
    params.minimumSupportedClientLevel = headers.minimumSupportedClientLevel;
    params.minimumSupportedRelayLevel = headers.minimumSupportedRelayLevel;
    params.tlsCiphers = headers.tlsCiphers;
    params.fallbackServer = headers.fallbackServer;
    params.clientCertificateMaxValidity = headers.clientCertificateMaxValidity;
    params.clientCertificateRefreshBefore = headers.clientCertificateRefreshBefore;
    return params;
}
