// Gathering a list's records into adapters by name.
#include "relevance/inspectors/network/NetworkAdapter.h"

NetworkAdapter::NetworkAdapter(SharingPtr<const IFAddrList> list, const std::string& name)
    : list_(std::move(list)), name_(name) {
    for (IFAddr record(list_->Head()); record.Exists();
         record = IFAddr(record.Record()->ifa_next)) {
        if (record.Name() != name_) continue;
        records_.push_back(record);
        if (record.Family() == familyLink)
            macAddress_ = LinkAddr(record).MACAddressFormattedString('-');
        const std::uint64_t flags = record.Flags();
        up_ = up_ || (flags & interfaceFlagUp);
        loopback_ = loopback_ || (flags & interfaceFlagLoopback);
        broadcast_ = broadcast_ || (flags & interfaceFlagBroadcast);
        multicast_ = multicast_ || (flags & interfaceFlagMulticast);
        pointToPoint_ = pointToPoint_ || (flags & interfaceFlagPointToPoint);
    }
    if (records_.empty()) throw NoNamedInterfaces();
}

IPAddr NetworkAdapter::IPInterface() const {
    for (const IFAddr& record : records_)
        if (record.Family() == familyIPv4) return IPAddr(record.Record());
    return IPAddr();
}

IPAddr NetworkAdapter::RequiredIPInterface() const {
    const IPAddr record = IPInterface();
    if (!record.Exists()) throw NoIPAddrInterface();
    return record;
}

IPAddressUnified NetworkAdapter::Address() const {
    return RequiredIPInterface().Address();
}

IPAddressUnified NetworkAdapter::Broadcast() const {
    return RequiredIPInterface().Broadcast();
}

IPAddressUnified NetworkAdapter::NetMask() const {
    return RequiredIPInterface().NetMask();
}

IPAddressUnified NetworkAdapter::SubnetAddress() const {
    return RequiredIPInterface().SubnetAddress();
}

NetworkAdapterMap::NetworkAdapterMap(const SharingPtr<const IFAddrList>& list) {
    for (IFAddr record(list->Head()); record.Exists(); record = IFAddr(record.Record()->ifa_next)) {
        const std::string name = record.Name();
        if (find(name) == end()) emplace(name, NetworkAdapter(list, name));
    }
}
