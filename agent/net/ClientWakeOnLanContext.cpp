// The wake-on-LAN facts of the agent, each taken from a fresh reading of the stored adapter text.
#include "agent/net/ClientWakeOnLanContext.h"

#include "agent/net/WakeOnLANAdapterInfo.h"
#include "relevance/inspectors/subnets/SubnetText.h"

namespace {

// Reads the text and lets `copy` take its part; false for any failure.
template <class Copy>
bool FromAdapterText(std::string (*adapterText)(), Copy copy) {
    try {
        const std::string text = adapterText();
        copy(TextToWakeOnLANAdapterInfo(ConstData(std::string_view(text))));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ClientWakeOnLanContext::GetCidrString(USAsciiStringOfCapacity<68>& text) const {
    return FromAdapterText(adapterText, [&](const WakeOnLANAdapterInfo& info) {
        text =
            IPSubnetToText(info.subnet, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    });
}

bool ClientWakeOnLanContext::GetMacAddress(USAsciiStringOfCapacity<17>& text) const {
    return FromAdapterText(adapterText, [&](const WakeOnLANAdapterInfo& info) {
        text = MACAddressToText(info.macAddress);
    });
}

bool ClientWakeOnLanContext::GetAddress(IPAddressUnified& address) const {
    return FromAdapterText(adapterText,
                           [&](const WakeOnLANAdapterInfo& info) { address = info.address; });
}

bool ClientWakeOnLanContext::GetSubnetAddress(IPSubnetUnified& subnet) const {
    return FromAdapterText(adapterText,
                           [&](const WakeOnLANAdapterInfo& info) { subnet = info.subnet; });
}
