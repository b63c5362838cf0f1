// The agent's report services: the logs, the clock, the control manager, the user interface's
// restart command, the process table and the computer id; and their installation.
#include "agent/client/reports/AgentReportServices.h"

#include "agent/client/AgentManagerServices.h"
#include "agent/client/AgentServices.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/client/reports/AgentReportFileServices.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/main/ProcessTable.h"
#include "agent/ui/UIMain.h"
#include "files/storage/StoragePath.h"

AgentReportServices::AgentReportServices(ControlManager& control) : control(control) {}

void AgentReportServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void AgentReportServices::DebugMessage(std::string_view text) {
    ClientDebug::DebugMessage(text);
}

void AgentReportServices::VerboseMessage(std::string_view text) {
    ClientDebug::VerboseMessage(text);
}

void AgentReportServices::PostReportError(std::string_view text) {
    ClientDebug::PostReportError(text);
}

// Each stage of a report is timed from the detail level 2000 on.
bool AgentReportServices::TimingOn() {
    return ClientDebug::LogDetail() >= 2000;
}

void AgentReportServices::ReportTimer(std::string_view stage, std::string_view microseconds) {
    WriteReportTimerLine(stage, microseconds);
}

Instant AgentReportServices::Now() {
    return Instant::Now();
}

ControlManager& AgentReportServices::Control() {
    return control;
}

bool AgentReportServices::HasRestartCommand() {
    return ::HasRestartCommand();
}

// Before the process table's first pass, the present instant.
Instant AgentReportServices::ProcessTableTime() {
    const Instant pass = ProcessTable::TheProcessTable().PassTime();
    return pass == Instant() ? Instant::Now() : pass;
}

std::uint64_t AgentReportServices::ComputerId() {
    return OptionsManager::The().ComputerId();
}

AgentReportServices& AgentReports() {
    static AgentReportServices reports(ControlManager::The());
    return reports;
}

std::unique_ptr<ReportManagerServices> MakeAgentReportServices(ControlManager& control) {
    return std::make_unique<AgentReportServices>(control);
}

void InstallReportServices(ClientBusyTracker& busy) {
    AgentReportServices& reports = AgentReports();
    reports.UseBusyTracker(busy);
    SetReportManagerServices(&reports);
    InstallReportFileServices();
    InstallArchiveServices();
    // The action list's property files live in the global data folder.
    PropertyManager::The().ActionList().dataFolder = StoragePath::GetGlobalLocation();
    InstallAgentPropertyManagerServices();
    InstallPropertyManager();
}
