// Network adapters: the interface records of a list that share one name (eth0: its link-level
// record and its address records; eth0:1 is an adapter of its own), with their flags summed up
// and the hardware address of the link-level record as text; and the map of every adapter of a
// list, ordered by name. Each adapter holds a share of the list, which keeps its records alive.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "relevance/inspectors/network/IFAddrList.h"

#include <map>
#include <string>
#include <vector>

// An adapter was asked for a name that no record bears.
class NoNamedInterfaces : public DebuggableException {};
// An address of an adapter without an IPv4 record was asked for.
class NoIPAddrInterface : public DebuggableException {};

class NetworkAdapter {
public:
    // The records of `list` named exactly `name`, in list order. Throws NoNamedInterfaces when
    // there is none.
    NetworkAdapter(SharingPtr<const IFAddrList> list, const std::string& name);

    // The first IPv4 record (with no preceding record, in a walk of both families); null when
    // the adapter has none.
    IPAddr IPInterface() const;
    // The values of IPInterface(); each throws NoIPAddrInterface without an IPv4 record, and
    // what the record's accessor throws.
    IPAddressUnified Address() const;
    IPAddressUnified Broadcast() const;
    IPAddressUnified NetMask() const;
    IPAddressUnified SubnetAddress() const;

    const std::vector<IFAddr>& Records() const { return records_; }
    const SharingPtr<const IFAddrList>& List() const { return list_; }
    const std::string& Name() const { return name_; }
    // The link-level record's hardware address as "-"-joined pairs; empty when there is none.
    const std::string& MACAddressText() const { return macAddress_; }
    // Whether any record has the flag.
    bool IsUp() const { return up_; }
    bool IsLoopback() const { return loopback_; }
    bool HasBroadcast() const { return broadcast_; }
    bool HasMulticast() const { return multicast_; }
    bool IsPointToPoint() const { return pointToPoint_; }

private:
    // The first IPv4 record; throws NoIPAddrInterface when there is none.
    IPAddr RequiredIPInterface() const;

    std::vector<IFAddr> records_;
    SharingPtr<const IFAddrList> list_;
    bool up_ = false;
    bool loopback_ = false;
    bool broadcast_ = false;
    bool multicast_ = false;
    bool pointToPoint_ = false;
    std::string name_;
    std::string macAddress_;
};

// One adapter per distinct record name of a list, in plain byte order of the names.
class NetworkAdapterMap : public std::map<std::string, NetworkAdapter> {
public:
    explicit NetworkAdapterMap(const SharingPtr<const IFAddrList>& list);
};
