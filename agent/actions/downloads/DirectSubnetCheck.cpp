// The direct-download subnet check against the agent's state: registered or not, the setting and
// the address the agent is connected from.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"

bool CheckDownloadDirectSubnetList(std::uint64_t actionId) {
    if (ControlManager::The().IsUnregistered()) return true;
    const std::string list = OptionsManager::The().GetDownloadDirectSubnetList();
    if (list.empty()) return true;
    return AddressInDirectSubnetList(list, ControlManager::The().GetConnectedAddress(), actionId);
}
