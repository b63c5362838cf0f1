// Registering with a chosen relay: pointing the registration target at a relay, registering, the
// loop test, recording the selected relay, the routes (proxy or direct) to the relay being tried
// and the authentication handler built from the current route. Main thread only; the route list
// and the selection are process-wide.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ClientMeasureLogger;

// A relay-selection debug-log line; with an argument, a blank and the argument follow the text.
void RelayRegistrationMessage(std::string_view text);
void RelayRegistrationMessage(std::string_view text, std::string_view argument);
// The URL of a relay of the manual, failover or fallback lists, as text.
std::string ManualRelayUrlText(std::string_view host);

// The port of a URL that names none or one above 65535.
inline constexpr std::uint16_t c_DefaultPort = 80;

// One way to reach a relay: through the proxy at host and port, or direct (host ":", port 0).
struct RelayProxyRoute {
    std::string host;
    std::uint16_t port = 0;

    bool IsDirect() const { return !host.empty() && host.front() == ':'; }
};

// The routes to the relay of the current stage, in order, and the one in use.
struct RelayProxyList {
    std::vector<RelayProxyRoute> routes;
    std::size_t current = 0;
    bool initialized = false;
};

// The process's route list.
RelayProxyList& ProxyList();
// Builds the route list from the proxy settings: the configured proxy with direct after it
// (try-direct 1), before it (2) or not at all (0); just direct without a configured proxy. The
// current route becomes the first.
void InitializeProxyList(const URLPath& url, RelayProxyList& list);
// Via the local relay: no proxy, no credentials. Otherwise the proxy of the current route (none
// for direct or an empty list) with the configured proxy credentials.
AuthenticationHandler BuildAuthenticationHandlerFromProxyList(bool viaLocalRelay);

// What this machine can learn from a relay (its relay information, its computer id, whether it
// is registered below this machine). Until the relay queries are plugged in, no relay answers
// and every id is unknown. Tests replace them.
struct RelayQueries {
    std::function<bool(std::string_view relayName, const URLInfo& registrationUrl)> getRelayInfo;
    std::function<std::uint64_t(std::string_view relayName, const URLInfo& registrationUrl)>
        getIdOfRelay;
    std::function<bool(std::uint64_t id, const URLInfo& registrationUrl)> isDescendant;
};
// Null puts back the defaults; the caller keeps the queries alive.
void SetRelayQueries(const RelayQueries* queries);

// Whether registering with the relay would make a loop: true for an unknown relay (silently) and
// for a relay registered below this machine.
bool IsLoop(std::string_view relayName, const URLInfo& registrationUrl);
// Whether the relay service on this machine answers at the registration URL's port.
bool IsLocalRelay(const URLInfo& registrationUrl);

// Registers with the configured target; the proxy that worked is locked on success.
bool RegisterFromConfiguration(bool nameRelayControlServer, unsigned short minHops,
                               unsigned short maxHops, bool& rejected, bool& forwardFailed,
                               bool& badResponse, ClientMeasureLogger& logger,
                               AuthenticationHandler& handler);
// The same with hop limits 255 and `forwardFailed` discarded.
bool RegisterFromConfiguration(bool nameRelayControlServer, bool& rejected, bool& badResponse,
                               ClientMeasureLogger& logger, AuthenticationHandler& handler);
// Registers with the relay of `entry` (its logical name as target, its distances as hop limits)
// and records it as selected on success. A recent relay that would make a loop is refused before
// any request goes out.
bool Register(bool viaLocalRelay, bool recentRelay, const HostSelectorEntry& entry,
              const URLInfo& registrationUrl, bool& rejected, bool& forwardFailed,
              bool& badResponse, ClientMeasureLogger& logger, AuthenticationHandler& handler);
// Registers with the relay named by `url`: its first candidate, or the measured one when the
// measurement picks that same candidate. Every error (the URL, the candidates, the registration,
// a stop request) gives false; `forwardFailed` is not passed back.
bool RegisterWithUrl(const URLPath& url, bool viaLocalRelay, bool recentRelay,
                     const URLInfo& registrationUrl, bool& rejected, bool& badResponse,
                     ClientMeasureLogger& logger);
// Registers with the configured main target, then measures the main server as the selected
// relay; with the manual maximum TTL 0 the selection is left as it was.
bool RegisterFromConfigurationAndSetSelectedHostToMain(const URLInfo& registrationUrl,
                                                       bool& rejected, bool& badResponse,
                                                       ClientMeasureLogger& logger,
                                                       AuthenticationHandler& handler);
// Makes `entry` the selected and last selected relay and tells the control manager.
void UpdateSelected(const URLInfo& registrationUrl, const HostSelectorEntry& entry);

// Which address a configured relay really has: the first address of its host (in `mode`'s
// order) whose relay answers with a computer id. 0 with `ip` (dotted text), `address` and `port`
// set; 1 when none is verified, the URL has no host or port, or it does not read. Never raises.
int ServerNameToIPAddressVerified(const URLInfo& relay, ResolveHostAddressesOrderingMode mode,
                                  const URLInfo& registrationUrl, std::string& ip,
                                  IPAddressUnified& address, std::uint16_t& port);

// The preferred IP family as it was on the first call; later changes of the setting do not reach
// relay selection's name resolution.
ResolveHostAddressesOrderingMode GetResolveHostAddressesOrderingMode();

// The candidates of one relay URL: one per address of its host, named as a stored relay list
// names them (an invented name for a numeric host).
std::vector<HostSelectorEntry> MakeZELAgentHostListFromUrl(const URLPath& url,
                                                           const std::function<void()>& stopCheck,
                                                           const URLInfo& registrationUrl);
