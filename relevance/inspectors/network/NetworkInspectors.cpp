// The network vocabulary: "network" (a new enumeration each time), the walk over every interface
// record, the IP interface walks of a network and the properties of "network ip interface" and
// "network adapter interface" values. A value that an interface does not have (the broadcast
// address of an interface without broadcast support, every address of an address-less record,
// the mask and everything made from it of an IPv6 record) gives no result.
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/network/NetworkValues.h"
#include "relevance/inspectors/subnets/SubnetText.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/StringFunctions.h"

network::network() : list(new IFAddrList()), adapters(new NetworkAdapterMap(list)) {}

network_interface::network_interface(const IFAddr& record)
    : family(record.Family()), name(record.Name()), flags(record.Flags()) {}

network_adapter adapter_of_network_from_name(const std::string& name, const network& net) {
    const auto found = net.adapters->find(name);
    if (found == net.adapters->end()) throw NoSuchObject();
    return network_adapter(found->second, net.adapters);
}

namespace {

constexpr FingerprintingChoice plain = FingerprintingChoice::notFingerprinted;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

inspector_string NetworkText(const std::string& bytes) {
    return AsPlainInspectorString(
        ConstData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

network Network_of_world() {
    return network();
}

// Every record of the list, link-level records first.
class network_interface_iterator {
public:
    network_interface First(Of, const network& net) {
        next_ = net.list->Head();
        return Next(Of{}, net);
    }
    network_interface Next(Of, const network&) {
        if (next_ == nullptr) throw NoSuchObject();
        const IFAddr record(std::exchange(next_, next_->ifa_next));
        return network_interface(record);
    }

private:
    const ifaddrs_local* next_ = nullptr;
};

network_interface Interface_of(std::uint64_t n, const network& net) {
    if (n < 1 || n > net.list->Count()) throw NoSuchObject();
    const ifaddrs_local* record = net.list->Head();
    while (--n > 0)
        record = record->ifa_next;
    return network_interface(IFAddr(record));
}

template <class A>
ip_network_interface<A> MakeIPInterface(int which, const IPAddr& record, const network& net) {
    return ip_network_interface<A>(which, record, net.list,
                                   adapter_of_network_from_name(record.Name(), net));
}

// The IP records of one family of the list, the value before each one its preceding record.
template <class A, int which>
class gen_ip_network_interface_iterator {
public:
    ip_network_interface<A> First(Of, const network& net) {
        next_ = net.list->GetFirstIPAddrWithParam(which);
        return Next(Of{}, net);
    }
    ip_network_interface<A> Next(Of, const network& net) {
        if (!next_.Exists()) throw NoSuchObject();
        const IPAddr current = std::exchange(next_, next_.NextIPAddrWithParam(which));
        return MakeIPInterface<A>(which, current, net);
    }

private:
    IPAddr next_;
};

// The n-th IPv4 record (from 1); n is first checked against the count of all IP records.
template <class Value>
Value NumberedIpInterface_of_Network(std::uint64_t n, const network& net) {
    if (n < 1 || n > net.list->IPCount()) throw NoSuchObject();
    IPAddr record = net.list->GetFirstIPAddrWithParam(whichIPv4);
    while (--n > 0 && record.Exists())
        record = record.NextIPAddrWithParam(whichIPv4);
    if (!record.Exists()) throw NoSuchObject();
    return Value(whichIPv4, record, net.list, adapter_of_network_from_name(record.Name(), net));
}

ip_network_interface<ipv4_inspector_address> IpInterface_ip_of_network(std::uint64_t n,
                                                                       const network& net) {
    return NumberedIpInterface_of_Network<ip_network_interface<ipv4_inspector_address>>(n, net);
}

integer FamilyOf(Of, const network_interface& i) {
    return integer(i.family);
}

template <class A>
A Present(const std::optional<IPAddressUnified>& value) {
    if (!value) throw NoSuchObject();
    return A(*value);
}

template <class A>
A AddressOf(Of, const ip_network_interface<A>& i) {
    return Present<A>(i.address);
}

template <class A>
boolean IsAliasOf(Of, const ip_network_interface<A>& i) {
    return boolean(i.alias);
}

template <class A>
A BroadcastAddressOf(Of, const ip_network_interface<A>& i) {
    if (!i.HasBroadcastSupport()) throw NoSuchObject();
    return Present<A>(i.broadcast);
}

template <class A>
boolean BroadcastSupportOf(Of, const ip_network_interface<A>& i) {
    return boolean(i.HasBroadcastSupport());
}

template <class A>
inspector_string Cidr(const ip_network_interface<A>& i, bool masked) {
    return IPSubnetInspectorString(Present<A>(i.address), Present<A>(i.mask), masked);
}

template <class A>
inspector_string CidrAddressOf(Of, const ip_network_interface<A>& i) {
    return Cidr(i, false);
}

template <class A>
inspector_string CidrOf(Of, const ip_network_interface<A>& i) {
    return Cidr(i, true);
}

template <std::uint64_t flag, class A>
boolean FlagOf(Of, const ip_network_interface<A>& i) {
    return boolean((i.flags & flag) != 0);
}

template <class A>
inspector_string MACAddressFromIPOf(Of, const ip_network_interface<A>& i) {
    if (i.flags & interfaceFlagLoopback) throw NoSuchObject();
    const LinkAddr link = i.list->GetNamedLinkAddr(i.name);
    if (!link.Exists()) throw NoSuchObject();
    const std::string text = link.MACAddressFormattedString('-');
    if (text.empty()) throw NoSuchObject();
    return NetworkText(text);
}

template <class A>
inspector_string NameOf(Of, const ip_network_interface<A>& i) {
    return NetworkText(i.name);
}

template <class A>
A SubnetAddressOf(Of, const ip_network_interface<A>& i) {
    return Present<A>(i.subnet);
}

template <class A>
A SubnetOf(Of, const ip_network_interface<A>& i) {
    return Present<A>(i.mask);
}

network_adapter AdapterOf(Of, const ip_interface_of_adapter_or_network& i) {
    return i.adapter;
}

using V4 = ipv4_inspector_address;
using V4or6 = ipv4or6_inspector_address;
using IPInterface = ip_network_interface<V4>;
using AdapterInterface = ip_interface_of_adapter_or_network;
template <int which>
using AdapterInterfaces = gen_ip_network_interface_iterator<V4or6, which>;

const Type<network, plain> networkType;
const Type<network_interface, plain> networkInterfaceType;
const DerivedType<IPInterface, network_interface, plain> networkIPInterfaceType;
const Type<network_adapter, plain> networkAdapterType;
const Type<AdapterInterface, plain> networkAdapterInterfaceType;

const Prop networkOfWorld("network", "networks", &Network_of_world);
const IteratedPropertyOfObject<network_interface_iterator, network_interface, network>
    interfaces("interface", "interfaces", &network_interface_iterator::First,
               &network_interface_iterator::Next);
const NumberedProperty<network, network_interface> interfaceByNumber("interface", "interfaces",
                                                                     &Interface_of, pure);
const Prop family("family", "families", &FamilyOf);
const IteratedPropertyOfObject<gen_ip_network_interface_iterator<V4, whichIPv4>, IPInterface,
                               network>
    ipInterfaces("ip interface", "ip interfaces",
                 &gen_ip_network_interface_iterator<V4, whichIPv4>::First,
                 &gen_ip_network_interface_iterator<V4, whichIPv4>::Next);
const NumberedProperty<network, IPInterface> ipInterfaceByNumber("ip interface", "ip interfaces",
                                                                 &IpInterface_ip_of_network, pure);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv4>, AdapterInterface, network>
    ipv4Interfaces("ipv4 interface", "ipv4 interfaces", &AdapterInterfaces<whichIPv4>::First,
                   &AdapterInterfaces<whichIPv4>::Next);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv6>, AdapterInterface, network>
    ipv6Interfaces("ipv6 interface", "ipv6 interfaces", &AdapterInterfaces<whichIPv6>::First,
                   &AdapterInterfaces<whichIPv6>::Next);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv4or6>, AdapterInterface, network>
    ipv4or6Interfaces("ipv4or6 interface", "ipv4or6 interfaces",
                      &AdapterInterfaces<whichIPv4or6>::First,
                      &AdapterInterfaces<whichIPv4or6>::Next);

const Prop ipAddress("address", "addresses", &AddressOf<V4>);
const Prop ipAlias("alias", "aliases", &IsAliasOf<V4>);
const Prop ipBroadcastAddress("broadcast address", "broadcast addresses", &BroadcastAddressOf<V4>);
const Prop ipBroadcastSupport("broadcast support", "broadcast supports", &BroadcastSupportOf<V4>);
const Prop ipCidrAddress("cidr address", "cidr addresses", &CidrAddressOf<V4>);
const Prop ipCidrString("cidr string", "cidr strings", &CidrOf<V4>);
const Prop ipLoopback("loopback", "loopbacks", &FlagOf<interfaceFlagLoopback, V4>);
const Prop ipMACAddress("mac address", "mac addresses", &MACAddressFromIPOf<V4>);
const Prop ipMulticast("multicast support", "multicast supports",
                       &FlagOf<interfaceFlagMulticast, V4>);
const Prop ipName("name", "names", &NameOf<V4>);
const Prop ipPointToPoint("point to point", "point to points",
                          &FlagOf<interfaceFlagPointToPoint, V4>);
const Prop ipSubnetAddress("subnet address", "subnet addresses", &SubnetAddressOf<V4>);
const Prop ipSubnetMask("subnet mask", "subnet masks", &SubnetOf<V4>);
const Prop ipUp("up", "ups", &FlagOf<interfaceFlagUp, V4>);

const Prop adapterInterfaceAddress("address", "addresses", &AddressOf<V4or6>);
const Prop adapterInterfaceBroadcastAddress("broadcast address", "broadcast addresses",
                                            &BroadcastAddressOf<V4or6>);
const Prop adapterInterfaceBroadcastSupport("broadcast support", "broadcast supports",
                                            &BroadcastSupportOf<V4or6>);
const Prop adapterInterfaceCidrAddress("cidr address", "cidr addresses", &CidrAddressOf<V4or6>);
const Prop adapterInterfaceCidrString("cidr string", "cidr strings", &CidrOf<V4or6>);
const Prop adapterInterfaceLoopback("loopback", "loopbacks", &FlagOf<interfaceFlagLoopback, V4or6>);
const Prop adapterInterfaceMACAddress("mac address", "mac addresses", &MACAddressFromIPOf<V4or6>);
const Prop adapterInterfaceMulticast("multicast support", "multicast supports",
                                     &FlagOf<interfaceFlagMulticast, V4or6>);
const Prop adapterInterfacePointToPoint("point to point", "point to points",
                                        &FlagOf<interfaceFlagPointToPoint, V4or6>);
const Prop adapterInterfaceSubnetAddress("subnet address", "subnet addresses",
                                         &SubnetAddressOf<V4or6>);
const Prop adapterInterfaceSubnetMask("subnet mask", "subnet masks", &SubnetOf<V4or6>);
const Prop adapterInterfaceUp("up", "ups", &FlagOf<interfaceFlagUp, V4or6>);
const Prop adapterInterfaceAdapter("adapter", "adapters", &AdapterOf);

} // namespace
