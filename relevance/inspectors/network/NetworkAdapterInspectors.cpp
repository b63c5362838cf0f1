// The network adapter vocabulary: the adapters of a network in name order, the search by name
// prefix ignoring ASCII case, an adapter's values (those of its first IPv4 record, its flags,
// name and hardware address) and its IP interfaces as "network adapter interface" values.
#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/inspectors/network/NetworkValues.h"
#include "relevance/inspectors/subnets/SubnetText.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

inspector_string AdapterText(const std::string& bytes) {
    return AsPlainInspectorString(
        ConstData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Whether `text` is no longer than `name` and equals its start, ASCII case ignored.
bool NameStartsWith(const std::string& name, ConstData text) {
    if (text.Size() > name.size()) return false;
    return Ascii::EqualIgnoringCase(
        ConstData(reinterpret_cast<const std::uint8_t*>(name.data()), text.Size()), text);
}

// The adapters of the network's map in name order; with a text, only those whose name begins
// with it.
class network_adapter_iterator {
public:
    network_adapter First(Of, const network& net) {
        next_ = net.adapters->begin();
        return Next(Of{}, net);
    }
    network_adapter Next(Of, const network& net) {
        if (next_ == net.adapters->end()) throw NoSuchObject();
        return network_adapter((next_++)->second, net.adapters);
    }

private:
    NetworkAdapterMap::const_iterator next_;
};

class named_network_adapter_iterator {
public:
    network_adapter First(const inspector_string& text, Of, const network& net) {
        next_ = net.adapters->begin();
        return Next(text, Of{}, net);
    }
    network_adapter Next(const inspector_string& text, Of, const network& net) {
        while (next_ != net.adapters->end() && !NameStartsWith(next_->first, text.Bytes()))
            ++next_;
        if (next_ == net.adapters->end()) throw NoSuchObject();
        return network_adapter((next_++)->second, net.adapters);
    }

private:
    NetworkAdapterMap::const_iterator next_;
};

// The adapter's first IPv4 record; NoSuchObject without one.
IPAddr FirstIPv4Record(const network_adapter& a) {
    const IPAddr record = a.adapter->IPInterface();
    if (!record.Exists()) throw NoSuchObject();
    return record;
}

IPAddressUnified Required(const IPAddr& record, bool (IPAddr::*get)(IPAddressUnified&) const) {
    IPAddressUnified value;
    if (!(record.*get)(value)) throw NoSuchObject();
    return value;
}

ipv4_inspector_address Ipv4AddressOfAdapter(Of, const network_adapter& a) {
    return ipv4_inspector_address(Required(FirstIPv4Record(a), &IPAddr::TryGetAddress));
}

ipv4_inspector_address Ipv4SubnetAddressOfAdapter(Of, const network_adapter& a) {
    return ipv4_inspector_address(Required(FirstIPv4Record(a), &IPAddr::TryGetSubnetAddress));
}

ipv4_inspector_address Ipv4SubnetOfAdapter(Of, const network_adapter& a) {
    return ipv4_inspector_address(Required(FirstIPv4Record(a), &IPAddr::TryGetNetMask));
}

inspector_string AdapterCidr(const network_adapter& a, bool masked) {
    const IPAddr record = FirstIPv4Record(a);
    return IPSubnetInspectorString(Required(record, &IPAddr::TryGetAddress),
                                   Required(record, &IPAddr::TryGetNetMask), masked);
}

inspector_string CidrAddressOf(Of, const network_adapter& a) {
    return AdapterCidr(a, false);
}

inspector_string Ipv4CidrOfAdapter(Of, const network_adapter& a) {
    return AdapterCidr(a, true);
}

inspector_string MACAddressOfAdapter(Of, const network_adapter& a) {
    if (a.adapter->MACAddressText().empty()) throw NoSuchObject();
    return AdapterText(a.adapter->MACAddressText());
}

inspector_string NameOf(Of, const network_adapter& a) {
    return AdapterText(a.adapter->Name());
}

boolean IsLoopbackOf(Of, const network_adapter& a) {
    return boolean(a.adapter->IsLoopback());
}

boolean MulticastSupportOf(Of, const network_adapter& a) {
    return boolean(a.adapter->HasMulticast());
}

boolean IsUpOf(Of, const network_adapter& a) {
    return boolean(a.adapter->IsUp());
}

// The adapter's records of one family, in list order, none of them an alias.
template <int which>
class gen_ip_interface_of_adapter_iterator {
public:
    ip_interface_of_adapter_or_network First(Of, const network_adapter& a) {
        next_ = 0;
        return Next(Of{}, a);
    }
    ip_interface_of_adapter_or_network Next(Of, const network_adapter& a) {
        const std::vector<IFAddr>& records = a.adapter->Records();
        while (next_ < records.size() && !RecordMatches(records[next_].Record(), which))
            ++next_;
        if (next_ == records.size()) throw NoSuchObject();
        const IPAddr record(records[next_++], IFAddr(), which);
        return ip_interface_of_adapter_or_network(which, record, a.adapter->List(), a);
    }

private:
    std::size_t next_ = 0;
};

template <int which>
using AdapterInterfaces = gen_ip_interface_of_adapter_iterator<which>;

const IteratedPropertyOfObject<network_adapter_iterator, network_adapter, network>
    adapters("adapter", "adapters", &network_adapter_iterator::First,
             &network_adapter_iterator::Next);
const IteratedPropertyOfObject<network_adapter_iterator, network_adapter, network>
    anyAdapters("any adapter", "any adapters", &network_adapter_iterator::First,
                &network_adapter_iterator::Next);
const IteratedPropertyByIndexOfObject<named_network_adapter_iterator, network_adapter,
                                      inspector_string, network>
    findAdapters("find adapter", "find adapters", &named_network_adapter_iterator::First,
                 &named_network_adapter_iterator::Next, pure);
const Prop address("address", "addresses", &Ipv4AddressOfAdapter);
const Prop cidrAddress("cidr address", "cidr addresses", &CidrAddressOf);
const Prop cidrString("cidr string", "cidr strings", &Ipv4CidrOfAdapter);
const Prop loopback("loopback", "loopbacks", &IsLoopbackOf);
const Prop macAddress("mac address", "mac addresses", &MACAddressOfAdapter);
const Prop multicast("multicast support", "multicast supports", &MulticastSupportOf);
const Prop name("name", "names", &NameOf);
const Prop friendlyName("friendly name", "friendly names", &NameOf);
const Prop subnetAddress("subnet address", "subnet addresses", &Ipv4SubnetAddressOfAdapter);
const Prop subnetMask("subnet mask", "subnet masks", &Ipv4SubnetOfAdapter);
const Prop up("up", "ups", &IsUpOf);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv4>, ip_interface_of_adapter_or_network,
                               network_adapter>
    ipv4Interfaces("ipv4 interface", "ipv4 interfaces", &AdapterInterfaces<whichIPv4>::First,
                   &AdapterInterfaces<whichIPv4>::Next);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv6>, ip_interface_of_adapter_or_network,
                               network_adapter>
    ipv6Interfaces("ipv6 interface", "ipv6 interfaces", &AdapterInterfaces<whichIPv6>::First,
                   &AdapterInterfaces<whichIPv6>::Next);
const IteratedPropertyOfObject<AdapterInterfaces<whichIPv4or6>, ip_interface_of_adapter_or_network,
                               network_adapter>
    ipv4or6Interfaces("ipv4or6 interface", "ipv4or6 interfaces",
                      &AdapterInterfaces<whichIPv4or6>::First,
                      &AdapterInterfaces<whichIPv4or6>::Next);

} // namespace
