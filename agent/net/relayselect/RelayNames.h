// The names relay selection gives a relay: its logical name (the text the registration target is
// configured with and messages show), the invented label of a numeric address, and the service
// and domain names derived from the masthead's URL.
#pragma once

#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The address label of invented DNS names: 10.1.2.3 gives "10_1_2_3"; IPv6 gives eight groups of
// four hex digits joined by '_', a zone after '*'.
std::string MakeInventedNameFromAddress(const IPAddressUnified& address);
// "10.1.2.3:52311", or "[2001:db8::1]:52311" for IPv6.
std::string MakeAddressPortString(const IPAddressUnified& address, std::uint16_t port);
// ":" and the port in decimal; empty for port 0.
std::string MakePortUTF8(std::uint16_t port);
// The text before the first '.'; empty when the name is empty or has no '.'.
std::string ConditionHostName(std::string_view name);
// The name without its final '.'; empty when it does not end in '.'.
std::string BuildHostName(std::string_view name);
// The address and port for a candidate whose host name was invented from its address, otherwise
// the DNS name without its final '.' and MakePortUTF8 of the port.
std::string RelayLogicalName(const HostSelectorEntry& entry);
// The service name of the masthead URL: "ZEL" and the invented label for a numeric host, else the
// host's first label (the whole host without a '.'); empty without a host.
std::string ComputeMastheadName(const URLInfo& registrationUrl);
// The text after the host's first '.'; empty without a host, for a numeric host, for a host
// without '.' and when the first '.' ends the host.
std::string ComputeDomainName(const URLInfo& registrationUrl);
// The text parses as an IPv4 or IPv6 address.
bool IsIPAddress(std::string_view text);
// The affiliation group is empty or "*".
bool UnaffiliatedRelay(std::string_view group);

// The port-redirection tunnel of relay URLs: on when both ports are non-zero, else off with both
// ports 0.
void SetRelaySelectPortRedirectionTunnel(unsigned long source, unsigned long destination);
// The URL, rewritten for the tunnel when it is on.
URL TransformURL(const URL& url);
