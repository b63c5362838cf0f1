// The relevance values of the network inspectors: "network" (one enumeration's interface list
// and adapter map), "network interface" (a copy of one record's family, name and flags), the
// IP interface values "network ip interface" (IPv4 results) and "network adapter interface"
// (IPv4 or IPv6 results, with its adapter), and "network adapter" (one adapter of a map).
// Adapter and IP interface values each hold a share of the adapter map (and so of the list), so
// they stay valid after the network value that made them is gone.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "relevance/inspectors/network/IFAddrList.h"
#include "relevance/inspectors/network/NetworkAdapter.h"
#include "relevance/types/address/InspectorAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

class network {
public:
    static constexpr const char* inspectorTypeName = "network";

    // Enumerates the interfaces anew (IFAddrList) and builds their adapter map.
    network();

    SharingPtr<const IFAddrList> list;
    SharingPtr<const NetworkAdapterMap> adapters;
};

class network_interface {
public:
    static constexpr const char* inspectorTypeName = "network interface";

    network_interface() = default;
    explicit network_interface(const IFAddr& record);

    // The family of the record's address; 0 without one.
    std::uint16_t family = 0;
    std::string name;
    std::uint64_t flags = 0;
};

class network_adapter {
public:
    static constexpr const char* inspectorTypeName = "network adapter";

    network_adapter(const NetworkAdapter& adapter, SharingPtr<const NetworkAdapterMap> map)
        : adapter(&adapter), map(std::move(map)) {}

    const NetworkAdapter* adapter;
    SharingPtr<const NetworkAdapterMap> map;
};

// The IP interface value over the relevance type A of its address results.
template <class A>
class ip_network_interface : public network_interface {
public:
    static constexpr const char* inspectorTypeName = std::is_same_v<A, ipv4_inspector_address>
                                                         ? "network ip interface"
                                                         : "network adapter interface";

    // The record's values, read now. The alias flag is set when the record before it in its walk
    // bears the same name.
    ip_network_interface(int which, const IPAddr& record, SharingPtr<const IFAddrList> list,
                         network_adapter adapter)
        : network_interface(record), list(std::move(list)), adapter(std::move(adapter)),
          which(which) {
        alias = record.PrevAddr().Exists() && record.PrevAddr().Name() == name;
        address = Read(record, &IPAddr::TryGetAddress);
        if (HasBroadcastSupport()) broadcast = Read(record, &IPAddr::TryGetBroadcast);
        mask = Read(record, &IPAddr::TryGetNetMask);
        subnet = Read(record, &IPAddr::TryGetSubnetAddress);
    }

    // The broadcast bit without the loopback bit, on an IPv4 record that is no alias.
    bool HasBroadcastSupport() const {
        return (flags & interfaceFlagBroadcast) && !(flags & interfaceFlagLoopback) && !alias &&
               family == familyIPv4;
    }

    // Each absent when the record has none.
    std::optional<IPAddressUnified> address;
    std::optional<IPAddressUnified> broadcast;
    std::optional<IPAddressUnified> mask;
    std::optional<IPAddressUnified> subnet;
    bool alias = false;
    SharingPtr<const IFAddrList> list;
    network_adapter adapter;
    int which;

private:
    static std::optional<IPAddressUnified> Read(const IPAddr& record,
                                                bool (IPAddr::*get)(IPAddressUnified&) const) {
        IPAddressUnified value;
        if (!(record.*get)(value)) return std::nullopt;
        return value;
    }
};

using ip_interface_of_adapter_or_network = ip_network_interface<ipv4or6_inspector_address>;

// The adapter of the network named exactly `name`; throws NoSuchObject when there is none.
network_adapter adapter_of_network_from_name(const std::string& name, const network& net);
