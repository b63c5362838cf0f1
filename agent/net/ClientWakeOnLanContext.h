// ClientWakeOnLanContext: the agent's answers to the wake-on-LAN context, read from the adapter
// text that registration stored at its last registration in this run. Every query reads and
// parses the text again; an empty or malformed text, or any other failure, answers false.
#pragma once

#include "relevance/engine/contexts/WakeOnLanContext.h"

#include <string>

class ClientWakeOnLanContext : public WakeOnLanContext {
public:
    // `adapterText` gives the stored text (the options manager's wake-on-LAN network
    // information); the agent's context points it there.
    explicit ClientWakeOnLanContext(std::string (*adapterText)()) : adapterText(adapterText) {}

    bool GetCidrString(USAsciiStringOfCapacity<68>& text) const override;
    bool GetMacAddress(USAsciiStringOfCapacity<17>& text) const override;
    bool GetAddress(IPAddressUnified& address) const override;
    bool GetSubnetAddress(IPSubnetUnified& subnet) const override;

private:
    std::string (*adapterText)();
};
