// The agent's implementations of the service loop's services, one file per concern in
// agent/client/loop, and their installation. The start-up gives them the few objects that are not
// reachable from a process-wide instance (the CPU budget, the option values, the companion-agent
// server).
#pragma once

#include "agent/client/LoopServices.h"

#include <memory>

class A2AServer;
class CpuBudget;
class OptionValues;

struct AgentLoopObjects {
    // The agent's CPU budget, balanced at the loop's balance points (null: none).
    CpuBudget* cpuBudget = nullptr;
    // The option values the debug log's detail is read from (null: it is left as it is).
    OptionValues* optionValues = nullptr;
    // The process's companion-agent server (null: none, no companion session is ever seen).
    A2AServer* a2aServer = nullptr;
};

// Each concern's implementation over the agent's managers.
std::unique_ptr<LoopClock> MakeAgentLoopClock(CpuBudget* budget);
std::unique_ptr<LoopLog> MakeAgentLoopLog(OptionValues* values);
std::unique_ptr<WorkerControl> MakeAgentWorkerControl();
std::unique_ptr<OptionRefreshes> MakeAgentOptionRefreshes();
std::unique_ptr<LoopSettings> MakeAgentLoopSettings();
std::unique_ptr<QuietModeServices> MakeAgentQuietMode();
std::unique_ptr<ClientAuthenticationChanges> MakeAgentClientAuthenticationChanges();
std::unique_ptr<RelayAddresses> MakeAgentRelayAddresses();
std::unique_ptr<QuarantineServices> MakeAgentQuarantine();
std::unique_ptr<ClientResetServices> MakeAgentClientReset();
std::unique_ptr<GatherRequests> MakeAgentGatherRequests();
std::unique_ptr<Connectivity> MakeAgentConnectivity();
std::unique_ptr<CommandIntake> MakeAgentCommandIntake();
std::unique_ptr<LoopRegistration> MakeAgentLoopRegistration();
std::unique_ptr<RegistrationRequests> MakeAgentRegistrationRequests();
std::unique_ptr<ServerCapabilities> MakeAgentServerCapabilities();
std::unique_ptr<PeerConnections> MakeAgentPeerConnections();

// The persistent connection's settings as the options hold them now.
struct PersistentConnectionSettings;
class OptionsManager;
PersistentConnectionSettings ReadPersistentConnectionSettings(OptionsManager& options);
// The peer cache's settings as the options hold them now.
struct PeerCacheSettings;
PeerCacheSettings ReadPeerCacheSettings(OptionsManager& options);
// Configures the peer cache at start-up: its logs, its space limits and its settings.
void ConfigureAgentPeerCache(OptionsManager& options);
// Hands the peer cache the computer id and listen port the options hold after a registration
// (the relay gives both at an agent's first registration, after the cache was configured).
void FollowRegisteredPeerIdentity(OptionsManager& options);
std::unique_ptr<CompanionAgent> MakeAgentCompanionAgent(A2AServer* server);
std::unique_ptr<ComputerState> MakeAgentComputerState();
std::unique_ptr<EvaluationCycle> MakeAgentEvaluationCycle();
std::unique_ptr<EvaluationModes> MakeAgentEvaluationModes();
std::unique_ptr<LoopGathers> MakeAgentLoopGathers();
std::unique_ptr<LoopReports> MakeAgentLoopReports();
std::unique_ptr<Measuring> MakeAgentMeasuring();
std::unique_ptr<ActionSiteHolder> MakeAgentActionSiteHolder();
std::unique_ptr<LoopActions> MakeAgentLoopActions();
std::unique_ptr<LoopDownloads> MakeAgentLoopDownloads();
std::unique_ptr<LocalQueries> MakeAgentLocalQueries();
std::unique_ptr<ActionRecovery> MakeAgentActionRecovery();
std::unique_ptr<PowerServices> MakeAgentPowerServices();
std::unique_ptr<StorageFolders> MakeAgentStorageFolders();

// Makes the agent's services for the loop and installs them (SetLoopServices), replacing the ones
// of an earlier call; the start-up calls it before the first step that uses them runs. Every
// interface is filled, the optional ClientAuthenticationChanges too.
void InstallLoopServices(const AgentLoopObjects& objects);
// What the last InstallLoopServices installed; every field null before the first call.
const LoopServices& InstalledAgentLoopServices();
