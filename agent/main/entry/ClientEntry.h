// The process entry of the agent: normalises the locale environment, fixes the installed
// executable location, runs a one-shot command or else, when every argument is "-noservice",
// becomes a daemon (unless "-noservice" is given), installs the signal handlers and hands over
// to the driver. Any other argument starts nothing: "-help" prints the usage, anything else is
// refused with the usage on standard error. The driver is an argument, so that the program links
// the real one and tests a double.
#pragma once

#include "agent/control/StopReason.h"
#include "agent/settings/power/PowerHistory.h"

#include <cstdint>
#include <memory>
#include <string>

class ClientDriver {
public:
    virtual ~ClientDriver() = default;
    // Runs a one-shot command when the arguments name one: true, with `exitCode` set.
    virtual bool ProcessClientCommands(int argc, char** argv, int& exitCode) = 0;
    // The usage lines of the one-shot commands, each "       ZELClient -command ..." and a line
    // feed; the usage text shows them after the service's own line.
    virtual std::string CommandsUsage() const = 0;
    // The power history that the driver passes on to the evaluation and action managers, on the
    // logger and services that the entry owns; it lives from before the driver starts until after
    // it returns.
    virtual std::unique_ptr<PowerHistory>
    CreatePowerHistory(PowerHistoryLogger& logger, PowerHistoryEnvironment& environment) = 0;
    // One service run: start-up, service loop and stop. Fills `message` with the stop's text.
    virtual StopReason ClientMain(void* context, std::string& message,
                                  PowerHistory& powerHistory) = 0;
};

// Where the agent is installed, whatever its first argument says.
inline constexpr char cInstalledExecutable[] = "/opt/ZELClient/bin/ZELClient";

// The whole entry; returns the process exit status: a one-shot command's code; 0 after "-help";
// 2 for an argument that is neither a command nor "-noservice"; else that of the service run.
int ClientEntry(int argc, char** argv, ClientDriver& driver);

// The exit status of a service run that ended for `reason`: 0 for a stop that was asked for (a
// stop or quit request, the service manager, the end of the session) or without a reason; the
// reason's number for a failure, so that a service manager sees the run as failed.
int ServiceRunExitStatus(std::int32_t reason);

// Removes LC_ALL when it is exactly "POSIX".
void NormaliseLocaleEnvironment();
// Whether any argument, the program name included, is "-noservice" in any ASCII letter case.
bool HasNoServiceArgument(int argc, char** argv);
// Detaches the process: two forks with a new session between them, /dev/null on 0 to 2. The
// calling process and the first child exit 0; a failing fork prints "fork: ..." and exits 1.
void Daemon();
// Installs the signal handlers, runs the driver with a fresh power history; returns the run's
// exit status (ServiceRunExitStatus of its stop reason).
int InternalMain(ClientDriver& driver);
