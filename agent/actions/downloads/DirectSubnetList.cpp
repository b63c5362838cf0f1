// The direct-download subnet list: whether the address the agent is connected from lies inside
// one of the subnets through which downloads may go to their sources directly.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/control/log/EMsg.h"
#include "agent/net/WakeOnLANAdapterInfo.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/textops/DelimitedStringLoop.h"

namespace {

std::string AddressText(const IPAddressUnified& address) {
    return MakeString(IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed));
}

// Strictly between the subnet's network address and its broadcast address. IPv6 has no
// broadcast address: there every address of the prefix above the network address counts.
bool StrictlyInside(const IPSubnetUnified& subnet, const IPAddressUnified& address) {
    if (address.isIPV6() != subnet.Address().isIPV6()) return false;
    const IPAddressUnified network = subnet.Address().maskThisAddress(subnet.Mask(), false);
    if (!(network < address)) return false;
    if (address.isIPV6()) return address.maskThisAddress(subnet.Mask(), false) == network;
    return address < network.createBroadcastAddress(subnet.Mask(), 0, 0);
}

} // namespace

bool AddressInDirectSubnetList(std::string_view list, const IPAddressUnified& address,
                               std::uint64_t actionId) {
    const std::size_t first = list.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return false;
    const std::size_t last = list.find_last_not_of(" \t\r\n\f\v");
    DelimitedStringLoop items;
    items.SetText(list.substr(first, last - first + 1));
    items.StartCommon(';', "");
    for (; !items.IsExhausted(); items.Next()) {
        const std::string item = items.GetStringItem();
        IPSubnetUnified subnet;
        try {
            subnet = TextToIPSubnet(ConstData(item.data(), item.size()));
        } catch (const std::exception&) {
            ActionDownloadSafeLog("Check Direct Download Subnet List: Error reading subnet " +
                                      item + ", wrong format ",
                                  actionId);
            continue;
        }
        if (StrictlyInside(subnet, address)) {
            ActionDownloadSafeLog("Check Direct Download Subnet List: the connected address " +
                                      AddressText(address) + " belongs to the subnet range " +
                                      item + " ",
                                  actionId);
            return true;
        }
    }
    ActionDownloadSafeLog("Check Direct Download Subnet List: the connected address " +
                              AddressText(address) +
                              " does not belong to any of the subnet ranges in the list ",
                          actionId);
    return false;
}
