// The start-up's wiring: the services that lower layers reach only through the seams that this
// folder installs, one function per subsystem, each called at the start-up step where its
// service is first needed. Each may be called again; it installs the same services.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class A2AServer;
class ClientBusyTracker;
class ControlCommandServices;
class ControlManager;
class ControlServices;
class GatherServices;
class FastEvaluationWorker;
class HttpServerWorker;
class OptionValues;
class PowerHistory;
class PowerSaveServices;
class ReportManagerServices;

// The options manager's values over the agent's settings stores, the agent log's command names
// and the debug log of relevance substitution; before the option cache's first use (and before
// the one-shot commands, which use the options too).
void InstallControlServices();
// The content evaluation timers' settings, clocks and logs; with the control services, before
// the first timer.
void InstallEvaluationTimerServices();
// Evaluates relevance in the agent's inspector context, as the action manager's evaluation
// context does (the process table marked for a refresh first), appending every result to `out`;
// false when it does not evaluate.
bool EvaluateRelevanceInAgentContext(std::string_view expression, std::string& out);
// The inspectors' transcoding over the configured character sets; after ClientTranscode's
// configuration.
void InstallTranscodingServices();
// Evaluation: the agent's inspector context with the power history, the evaluation manager's
// services with its interrupter port and CPU budget, the advice pool's background services and
// idle control, the action and offer managers as the advice list reaches them (the offer
// manager's mode set from its setting), the notation store, the site gather hooks and the
// subscription services.
void InstallEvaluationServices(ControlManager& control, PowerHistory& powerHistory);
// What the content store tells of a message's read, trash and relevance changes: the agent
// log's lines, the action manager and the user interface's change count.
void InstallLocationEvents();
// The services of taking actions and of the action manager's pass of the service loop.
void InstallActionTakingServices();
// Restarts the agent from inside (ClientRestart): the built-in client-restart action runs in the
// action manager's evaluation context for the action site until the stop request arrives. True
// when it arrived within the minute. The context must be installed first
// (InstallActionEvaluationContext): without it nothing restarts the agent and the call waits out
// the minute.
bool RestartAgent();
// The self-service offer manager follows "_ZELClient_ActionManager_VUPv3Enable": its version-3
// mode is switched when the setting differs from it (at start-up and at each settings refresh).
void FollowOfferModeSetting();
// Reports and archives: the report manager's services (whose action walk marks `busy`, the service
// loop's busy tracker), the report writer's, the archive build's and the archive manager's, and
// the property manager; once the action site is known.
void InstallReportServices(ClientBusyTracker& busy);
// The registration's services over the agent's managers and relay selection's relay questions;
// InstallControlServices installs them, before anything registers or reads the apparent server
// date.
void InstallRegistrationServices();
// The registration's notices to the companion agent go to `companion` (which must outlive
// them); once the start-up has made the companion agent's server.
void ConnectRegistrationToCompanion(A2AServer& companion);
// The transfer time-out of the agent's requests (commands, gathers, reports, uploads): 60
// seconds without an answer, or the inactivity time-out of downloads when that is set lower;
// after the options are loaded.
void InstallTransferTimeout();
// The evaluation context of action commands, owned by the action manager from then on, with the
// start-up's services and the companion agent's channel `a2a` (which must outlive it); once the
// action manager holds the action site. A second call keeps the context installed first.
void InstallActionEvaluationContext(A2AServer& a2a);
// With an action site, brings the operator sites in line with the operator set kept from the
// action-site masthead, against that masthead and the action site's URL; nothing without one.
void ResolveOperatorSites();
// The worker set-up's services over the workers the start-up made (null: none).
void InstallWorkerServices(FastEvaluationWorker* fastEvaluation, HttpServerWorker* httpServer);
// The gather manager's services of the agent over `control`, as InstallEvaluationServices
// installs them.
std::unique_ptr<GatherServices> MakeAgentGatherServices(ControlManager& control);
// The busy tracker whose flag the gather services set while a site is gathered (null: none; the
// start-up requires one).
void InstallGatherBusyTracker(ClientBusyTracker* busy);
bool GatherBusyTrackerInstalled();
// The control manager's command services of the agent, as InstallEvaluationServices installs
// them; options read or written by name go through `values` (by default the agent's own).
std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices();
std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices(OptionValues& values);
// The report manager's services of the agent over `control`, as InstallReportServices installs
// them.
std::unique_ptr<ReportManagerServices> MakeAgentReportServices(ControlManager& control);
// The control manager's services of the agent, as InstallEvaluationServices installs them.
std::unique_ptr<ControlServices> MakeAgentControlServices();
// Power save's services of the agent, as InstallEvaluationServices installs them.
std::unique_ptr<PowerSaveServices> MakeAgentPowerSaveServices();
// Whether a power save has paused the fast-query worker, which the end of its sleep resumes.
bool PowerSaveHoldsFastQueryWorker();
// Restarts the too-soon timer of the agent's inspector context's timing interrupter, when it has
// one (after a command, and after power save).
void ResetAgentTooSoonTimer();
