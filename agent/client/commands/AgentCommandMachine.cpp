// The command services' view of the machine: its clock, its interface addresses and the local
// time of day that the relay-selection log shows.
#include "agent/client/commands/AgentControlCommandServices.h"

#include "platform/netif/UnixInterfaceEntries.h"

#include <time.h>

Instant AgentControlCommandServices::Now() {
    return Instant::Now();
}

InterfaceAddressList AgentControlCommandServices::ReadInterfaces(int) {
    return InterfaceAddressList::Read(UnixPlatform::SystemInterfaceEntries());
}

std::string AgentControlCommandServices::LocalTimeOfDayText(Instant at) {
    const time_t seconds = static_cast<time_t>(at.Microseconds() / 1000000);
    tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char text[16];
    strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}
