// The process entry of the agent: normalises the locale environment, fixes the installed
// executable location, runs a one-shot command or else becomes a daemon (unless "-noservice" is
// given), installs the signal handlers and hands over to the driver. The driver is an argument,
// so that the program links the real one and tests a double.
#pragma once

#include "agent/control/StopReason.h"
#include "agent/settings/power/PowerHistory.h"

#include <memory>
#include <string>

class ClientDriver {
public:
    virtual ~ClientDriver() = default;
    // Runs a one-shot command when the arguments name one: true, with `exitCode` set.
    virtual bool ProcessClientCommands(int argc, char** argv, int& exitCode) = 0;
    // The power history that the driver passes on to the evaluation and action managers, on the
    // logger and services that the entry owns; it lives from before the driver starts until after
    // it returns.
    virtual std::unique_ptr<PowerHistory> CreatePowerHistory(PowerHistoryLogger& logger,
                                                             PowerHistoryEnvironment& environment) {
        return std::make_unique<PowerHistory>(logger, &environment);
    }
    // One service run: start-up, service loop and stop. Fills `message` with the stop's text.
    virtual StopReason ClientMain(void* context, std::string& message,
                                  PowerHistory& powerHistory) = 0;
};

// Where the agent is installed, whatever its first argument says.
inline constexpr char cInstalledExecutable[] = "/opt/ZELClient/bin/ZELClient";

// The whole entry; returns the process exit status (a one-shot command's code, else 0).
int ClientEntry(int argc, char** argv, ClientDriver& driver);

// Removes LC_ALL when it is exactly "POSIX".
void NormaliseLocaleEnvironment();
// Whether any argument, the program name included, is "-noservice" in any ASCII letter case.
bool HasNoServiceArgument(int argc, char** argv);
// Detaches the process: two forks with a new session between them, /dev/null on 0 to 2. The
// calling process and the first child exit 0; a failing fork prints "fork: ..." and exits 1.
void Daemon();
// Installs the signal handlers, runs the driver with a fresh power history; returns 0.
int InternalMain(ClientDriver& driver);
