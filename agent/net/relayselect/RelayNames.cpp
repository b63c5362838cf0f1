#include "agent/net/relayselect/RelayNames.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/net/relayio/TransformURLForTunnel.h"
#include "foundation/io/net/IPAddressText.h"

namespace {

// The URL's host without IPv6 brackets; empty when the URL has none.
std::string RelayUrlHost(const URLInfo& url) {
    if (!url.HasAuthority()) {
        return {};
    }
    try {
        return UTF8ToStd(url.UnbracketedHost());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::string MakeInventedNameFromAddress(const IPAddressUnified& address) {
    return MakeString(IPAddressToText(address, false, enumIPAddressToTextFormat::WithLeadingZeros,
                                      '_', true, '*'));
}

std::string MakeAddressPortString(const IPAddressUnified& address, std::uint16_t port) {
    const std::string text =
        MakeString(IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed));
    const std::string portText = std::to_string(port);
    return address.isIPV6() ? "[" + text + "]:" + portText : text + ":" + portText;
}

std::string MakePortUTF8(std::uint16_t port) {
    return port == 0 ? std::string() : ":" + std::to_string(port);
}

std::string ConditionHostName(std::string_view name) {
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string BuildHostName(std::string_view name) {
    if (name.empty() || name.back() != '.') {
        return {};
    }
    return std::string(name.substr(0, name.size() - 1));
}

std::string RelayLogicalName(const HostSelectorEntry& entry) {
    if (ConditionHostName(entry.hostName) == MakeInventedNameFromAddress(entry.address)) {
        return MakeAddressPortString(entry.address, entry.port);
    }
    return BuildHostName(entry.hostName) + MakePortUTF8(entry.port);
}

std::string ComputeMastheadName(const URLInfo& registrationUrl) {
    const std::string host = RelayUrlHost(registrationUrl);
    if (host.empty()) {
        return {};
    }
    if (IsIPAddress(host)) {
        return "ZEL" + MakeInventedNameFromAddress(UTextToIPAddress(StdToUTF8Ref(host)));
    }
    return host.substr(0, host.find('.'));
}

std::string ComputeDomainName(const URLInfo& registrationUrl) {
    const std::string host = RelayUrlHost(registrationUrl);
    if (host.empty() || IsIPAddress(host)) {
        return {};
    }
    const auto dot = host.find('.');
    if (dot == std::string::npos || dot + 1 == host.size()) {
        return {};
    }
    return host.substr(dot + 1);
}

bool IsIPAddress(std::string_view text) {
    return TryUTextToIPAddress(StdToUTF8Ref(text)).IsValid();
}

bool UnaffiliatedRelay(std::string_view group) {
    return group.empty() || group == "*";
}

namespace {

struct RelayTunnelPorts {
    bool on = false;
    unsigned long source = 0;
    unsigned long destination = 0;
};

RelayTunnelPorts& RelayTunnel() {
    static RelayTunnelPorts tunnel;
    return tunnel;
}

} // namespace

void SetRelaySelectPortRedirectionTunnel(unsigned long source, unsigned long destination) {
    RelayTunnelPorts& tunnel = RelayTunnel();
    tunnel.on = source != 0 && destination != 0;
    tunnel.source = tunnel.on ? source : 0;
    tunnel.destination = tunnel.on ? destination : 0;
}

URL TransformURL(const URL& url) {
    const RelayTunnelPorts& tunnel = RelayTunnel();
    return tunnel.on ? TransformURLForTunnel(url, tunnel.source, tunnel.destination) : url;
}
