// The installation of the agent's loop services: one implementation per concern, made anew at
// each installation and kept until the next.
#include "agent/client/AgentLoopServices.h"

#include <utility>
#include <vector>

namespace {

// The implementations of the installed set, kept alive while it is installed.
std::vector<std::shared_ptr<void>>& Kept() {
    static std::vector<std::shared_ptr<void>> kept;
    return kept;
}

LoopServices& Installed() {
    static LoopServices installed;
    return installed;
}

// Keeps `made` in `parts` and answers its address.
template <class Interface>
Interface* Keep(std::vector<std::shared_ptr<void>>& parts, std::unique_ptr<Interface> made) {
    Interface* address = made.get();
    parts.push_back(std::shared_ptr<Interface>(std::move(made)));
    return address;
}

} // namespace

void InstallLoopServices(const AgentLoopObjects& objects) {
    std::vector<std::shared_ptr<void>> parts;
    LoopServices services;
    services.clock = Keep(parts, MakeAgentLoopClock(objects.cpuBudget));
    services.log = Keep(parts, MakeAgentLoopLog(objects.optionValues));
    services.workers = Keep(parts, MakeAgentWorkerControl());
    services.refreshes = Keep(parts, MakeAgentOptionRefreshes());
    services.settings = Keep(parts, MakeAgentLoopSettings());
    services.quietMode = Keep(parts, MakeAgentQuietMode());
    services.relays = Keep(parts, MakeAgentRelayAddresses());
    services.quarantine = Keep(parts, MakeAgentQuarantine());
    services.reset = Keep(parts, MakeAgentClientReset());
    services.gatherRequests = Keep(parts, MakeAgentGatherRequests());
    services.connectivity = Keep(parts, MakeAgentConnectivity());
    services.commands = Keep(parts, MakeAgentCommandIntake());
    services.registration = Keep(parts, MakeAgentLoopRegistration());
    services.registrationRequests = Keep(parts, MakeAgentRegistrationRequests());
    services.capabilities = Keep(parts, MakeAgentServerCapabilities());
    services.authenticationChanges = Keep(parts, MakeAgentClientAuthenticationChanges());
    services.peers = Keep(parts, MakeAgentPeerConnections());
    services.companion = Keep(parts, MakeAgentCompanionAgent(objects.a2aServer));
    services.computer = Keep(parts, MakeAgentComputerState());
    services.cycle = Keep(parts, MakeAgentEvaluationCycle());
    services.modes = Keep(parts, MakeAgentEvaluationModes());
    services.gathers = Keep(parts, MakeAgentLoopGathers());
    services.reports = Keep(parts, MakeAgentLoopReports());
    services.measuring = Keep(parts, MakeAgentMeasuring());
    services.actionSite = Keep(parts, MakeAgentActionSiteHolder());
    services.actions = Keep(parts, MakeAgentLoopActions());
    services.downloads = Keep(parts, MakeAgentLoopDownloads());
    services.queries = Keep(parts, MakeAgentLocalQueries());
    services.recovery = Keep(parts, MakeAgentActionRecovery());
    services.power = Keep(parts, MakeAgentPowerServices());
    services.storage = Keep(parts, MakeAgentStorageFolders());

    // The new set is in place before the old one goes.
    Installed() = services;
    SetLoopServices(&Installed());
    Kept() = std::move(parts);
}

const LoopServices& InstalledAgentLoopServices() {
    return Installed();
}
