// Fuzz target: arbitrary bytes as a stored wake-on-LAN adapter text, a MAC address and a subnet.
// Each reader either gives a whole value or throws one of the program's errors; a MAC address
// that reads prints as 17 characters that read back as the same address.
#include "agent/net/WakeOnLANAdapterInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckMAC(MACAddress address) {
    Require(address.value >> 48 == 0);
    const auto text = MACAddressToText(address);
    Require(text.Length() == 17);
    Require(TextToMACAddress(text).value == address.value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData text(data, size);
    try {
        const WakeOnLANAdapterInfo info = TextToWakeOnLANAdapterInfo(text);
        CheckMAC(info.macAddress);
        Require(info.subnetValid || info.subnet.PrefixLength() == 0);
    } catch (const DebuggableException&) {
    }
    try {
        CheckMAC(TextToMACAddress(text));
    } catch (const DebuggableException&) {
    }
    try {
        const IPSubnetUnified subnet = TextToIPSubnet(text);
        Require(subnet.PrefixLength() <= (subnet.Address().isIPV6() ? 128 : 32));
    } catch (const DebuggableException&) {
    }
    return 0;
}
