#include "agent/registration/RelayRegistration.h"

#include "agent/control/ControlManager.h"
#include "agent/control/StopInterruptor.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/dns/DNSMessage.h"
#include "agent/net/dns/ServiceReplies.h"
#include "agent/net/relayselect/HostSelector.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <exception>

void RelayRegistrationMessage(std::string_view text) {
    Registration().RelaySelectMessage(text);
}

void RelayRegistrationMessage(std::string_view text, std::string_view argument) {
    std::string line(text);
    line += ' ';
    line += argument;
    Registration().RelaySelectMessage(line);
}

std::string ManualRelayUrlText(std::string_view host) {
    URL url;
    OptionsManager::The().BuildManualRelayUrl(host, url);
    return UTF8ToStd(url.UText());
}

namespace {

const RelayQueries& DefaultRelayQueries() {
    static const RelayQueries queries{
        [](std::string_view, const URLInfo&) { return false; },
        [](std::string_view, const URLInfo&) { return std::uint64_t{0}; },
        [](std::uint64_t, const URLInfo&) { return false; },
    };
    return queries;
}

const RelayQueries*& RelayQueriesSlot() {
    static const RelayQueries* queries = nullptr;
    return queries;
}

const RelayQueries& Queries() {
    const RelayQueries* queries = RelayQueriesSlot();
    return queries ? *queries : DefaultRelayQueries();
}

// Measures the candidates as relay selection does for a configured URL: the manual settings, no
// favoured entry and an answer wait of 30 ms. Raises what the selector raises.
HostSelectorEntry MeasureRelayCandidates(std::vector<HostSelectorEntry> candidates,
                                         unsigned char maximumTTL) {
    OptionsManager& options = OptionsManager::The();
    HostSelector selector(std::move(candidates), maximumTTL,
                          TimeInterval(options.GetRelaySelectPingDelayMicroSeconds()),
                          HostSelectorEntry(), options.GetRelaySelectPingMinimalRepetitionCounts(),
                          TimeInterval::Millisecond() * 30);
    selector.SetupListeningSockets(options.GetIPFamilyPreferred());
    return selector.SelectHost();
}

// Raises StopRequest once the agent is asked to stop.
std::function<void()> RelayStopCheck() {
    return [] { StopInterruptor(RegistrationManager::Control()).ThrowOnStopRequest(); };
}

} // namespace

RelayProxyList& ProxyList() {
    static RelayProxyList list;
    return list;
}

void InitializeProxyList(const URLPath&, RelayProxyList& list) {
    OptionsManager& options = OptionsManager::The();
    list.initialized = true;
    list.routes.clear();
    const RelayProxyRoute direct{":", 0};
    const std::string& server = options.GetManualProxyServer();
    if (server.empty()) {
        list.routes.push_back(direct);
    } else {
        const std::uint32_t tryDirect = options.GetProxyManualTryDirect();
        if (tryDirect == 2) list.routes.push_back(direct);
        list.routes.push_back({server, options.GetManualProxyPort()});
        if (tryDirect == 1) list.routes.push_back(direct);
    }
    list.current = 0;
}

AuthenticationHandler BuildAuthenticationHandlerFromProxyList(bool viaLocalRelay) {
    OptionsManager& options = OptionsManager::The();
    if (viaLocalRelay) {
        return AuthenticationHandler({}, {}, {}, {}, {}, {}, 0, false, options.GetRequireTLS12(),
                                     options.GetIPFamilyPreferred());
    }
    const RelayProxyList& list = ProxyList();
    std::string host;
    std::uint16_t port = 0;
    if (list.current < list.routes.size() && !list.routes[list.current].IsDirect()) {
        host = list.routes[list.current].host;
        port = list.routes[list.current].port;
    }
    return AuthenticationHandler(StdToUTF8Ref(options.GetProxyUser()),
                                 StdToUTF8Ref(options.GetProxyPass()),
                                 StdToUTF8Ref(options.GetProxyDomain()), {}, {}, StdToUTF8Ref(host),
                                 port, options.GetEncryptedProxyCredInUse(),
                                 options.GetRequireTLS12(), options.GetIPFamilyPreferred());
}

void SetRelayQueries(const RelayQueries* queries) {
    RelayQueriesSlot() = queries;
}

bool IsLoop(std::string_view relayName, const URLInfo& registrationUrl) {
    const std::uint64_t id = Queries().getIdOfRelay(relayName, registrationUrl);
    if (id == 0) return true;
    if (Queries().isDescendant(id, registrationUrl)) {
        RelayRegistrationMessage("This relay is a descendant.  Rejecting.");
        return true;
    }
    RelayRegistrationMessage("This relay is not a descendant.  Accepting.");
    return false;
}

bool IsLocalRelay(const URLInfo& registrationUrl) {
    const IPAddressUnified address = IPAddressUnified::LocalLoopbackPreferredFamily(
        OptionsManager::The().GetIPFamilyPreferred());
    std::uint16_t port = c_DefaultPort;
    try {
        if (registrationUrl.HasAuthority() && registrationUrl.HasPort() &&
            registrationUrl.Port() <= 65535)
            port = static_cast<std::uint16_t>(registrationUrl.Port());
    } catch (const std::exception&) {
        // A port that does not read leaves the default.
    }
    return Queries().getRelayInfo(MakeAddressPortString(address, port), registrationUrl);
}

bool RegisterFromConfiguration(bool nameRelayControlServer, unsigned short minHops,
                               unsigned short maxHops, bool& rejected, bool& forwardFailed,
                               bool& badResponse, ClientMeasureLogger& logger,
                               AuthenticationHandler& handler) {
    OptionsManager& options = OptionsManager::The();
    URL url;
    options.GetRegistrationUrl(url);
    if (RegistrationManager::The().Register(nameRelayControlServer, URLPath(url.UText()), rejected,
                                            forwardFailed, badResponse, minHops, maxHops, logger,
                                            handler)) {
        RelayRegistrationMessage("Selection Complete");
        options.LockProxyConfiguration(UTF8ToStd(handler.ProxyHost()), handler.ProxyPort());
        return true;
    }
    RelayRegistrationMessage("Failed registration attempt");
    return false;
}

bool RegisterFromConfiguration(bool nameRelayControlServer, bool& rejected, bool& badResponse,
                               ClientMeasureLogger& logger, AuthenticationHandler& handler) {
    bool forwardFailed = false;
    return RegisterFromConfiguration(nameRelayControlServer, 255, 255, rejected, forwardFailed,
                                     badResponse, logger, handler);
}

bool Register(bool viaLocalRelay, bool recentRelay, const HostSelectorEntry& entry,
              const URLInfo& registrationUrl, bool& rejected, bool& forwardFailed,
              bool& badResponse, ClientMeasureLogger& logger, AuthenticationHandler& handler) {
    const std::string name = RelayLogicalName(entry);
    RelayRegistrationMessage("Attempt to select", name);
    if (viaLocalRelay && recentRelay && Queries().getRelayInfo(name, registrationUrl)) {
        RelayRegistrationMessage("Recent relay checking for loop.");
        if (IsLoop(name, registrationUrl)) {
            RelayRegistrationMessage("Rejecting relay because it would introduce a loop.");
            return false;
        }
    }
    OptionsManager::The().SetConfiguration(viaLocalRelay, URLPath(StdToUTF8Ref(name)));
    if (!RegisterFromConfiguration(viaLocalRelay, entry.distanceLow, entry.distanceHigh, rejected,
                                   forwardFailed, badResponse, logger, handler))
        return false;
    UpdateSelected(registrationUrl, entry);
    return true;
}

bool RegisterWithUrl(const URLPath& url, bool viaLocalRelay, bool recentRelay,
                     const URLInfo& registrationUrl, bool& rejected, bool& badResponse,
                     ClientMeasureLogger& logger) {
    try {
        const URLInfo info(url.UText());
        if (!info.HasScheme() || !info.HasAuthority() || info.UnbracketedHost().IsEmpty())
            return false;
        const std::vector<HostSelectorEntry> candidates =
            MakeZELAgentHostListFromUrl(url, RelayStopCheck(), registrationUrl);
        if (candidates.empty()) return false;
        HostSelectorEntry chosen = candidates.front();
        try {
            const HostSelectorEntry measured = MeasureRelayCandidates(
                candidates, OptionsManager::The().GetRelaySelectManualMaximumTTLToPing());
            if (measured.hostName == chosen.hostName && measured.address == chosen.address &&
                measured.port == chosen.port)
                chosen = measured;
        } catch (const std::exception&) {
            // Unmeasured: the first candidate as it is.
        }
        AuthenticationHandler handler = BuildAuthenticationHandlerFromProxyList(viaLocalRelay);
        bool forwardFailed = false;
        return Register(viaLocalRelay, recentRelay, chosen, registrationUrl, rejected,
                        forwardFailed, badResponse, logger, handler);
    } catch (const std::exception&) {
        return false;
    }
}

bool RegisterFromConfigurationAndSetSelectedHostToMain(const URLInfo& registrationUrl,
                                                       bool& rejected, bool& badResponse,
                                                       ClientMeasureLogger& logger,
                                                       AuthenticationHandler& handler) {
    if (!RegisterFromConfiguration(true, rejected, badResponse, logger, handler)) return false;
    const std::uint8_t ttl = OptionsManager::The().GetRelaySelectManualMaximumTTLToPing();
    if (ttl == 0) return true;
    try {
        const URLPath url(registrationUrl.UText());
        UpdateSelected(
            registrationUrl,
            MeasureRelayCandidates(
                MakeZELAgentHostListFromUrl(url, RelayStopCheck(), registrationUrl), ttl));
    } catch (const std::exception&) {
        UpdateSelected(registrationUrl, HostSelectorEntry());
    }
    return true;
}

void UpdateSelected(const URLInfo& registrationUrl, const HostSelectorEntry& entry) {
    SetSelectedHostSelectorEntry(entry);
    RegistrationManager::Control().RelaySelected(UTF8ToStd(registrationUrl.UText()));
}

int ServerNameToIPAddressVerified(const URLInfo& relay, ResolveHostAddressesOrderingMode mode,
                                  const URLInfo& registrationUrl, std::string& ip,
                                  IPAddressUnified& address, std::uint16_t& port) {
    ip.clear();
    try {
        if (!relay.HasAuthority() || relay.UnbracketedHost().IsEmpty() || !relay.HasPort())
            return 1;
        const std::uint32_t relayPort = relay.Port();
        if (relayPort > 65535) return 1;
        std::string host = UTF8ToStd(relay.UnbracketedHost());
        if (!host.empty() && host.back() == '.') host.pop_back();
        for (const IPAddressUnified& candidate : NameToIPAddresses(StdToUTF8Ref(host), mode)) {
            const std::uint16_t candidatePort = static_cast<std::uint16_t>(relayPort);
            if (Queries().getIdOfRelay(MakeAddressPortString(candidate, candidatePort),
                                       registrationUrl) != 0) {
                ip = MakeString(IPAddressToText(
                    candidate, false, enumIPAddressToTextFormat::WithLeadingZeros, '.', true, '*'));
                address = candidate;
                port = candidatePort;
                return 0;
            }
            RelayRegistrationMessage("Connection Validation failed.", "Unable to Confirm Relay.");
        }
        return 1;
    } catch (const std::exception&) {
        RelayRegistrationMessage("URL format error", UTF8ToStd(relay.UTextWithoutFragment()));
        return 1;
    }
}

ResolveHostAddressesOrderingMode GetResolveHostAddressesOrderingMode() {
    static const ResolveHostAddressesOrderingMode mode =
        OptionsManager::The().GetIPFamilyPreferred();
    return mode;
}

std::vector<HostSelectorEntry> MakeZELAgentHostListFromUrl(const URLPath& url,
                                                           const std::function<void()>& stopCheck,
                                                           const URLInfo& registrationUrl) {
    const std::string domain = ComputeDomainName(registrationUrl);
    const std::string service = ComputeMastheadName(registrationUrl);
    std::vector<ServiceURL> services;
    if (!url.UText().IsEmpty()) {
        ServiceURL one;
        one.url = UTF8ToStd(url.UText());
        one.priority = 1;
        one.weight = 0;
        one.ttlLimit = 255;
        services.push_back(one);
    }
    std::vector<std::uint8_t> storage(32768);
    Buffer out(Data(storage.data(), static_cast<std::uint32_t>(storage.size())));
    MakeDNSReplyFromServiceURLs(out, ConstData(std::string_view(service)), services, c_DefaultPort,
                                ConstData(std::string_view(domain)), GetUTF8Encoding());
    const ConstData reply(storage.data(),
                          static_cast<std::uint32_t>(out.Cursor() - storage.data()));
    return MakeHostListFromServiceReply(
        ConstData(std::string_view(service)), ConstData(std::string_view(domain)), reply,
        Registration().Now(), GetResolveHostAddressesOrderingMode(), stopCheck);
}
