// The driver's small services to the start-up, the service loop, the one-shot commands and the
// agent's evaluation context: the process-table passes, the revocation file, the allowed hash
// algorithms from the action masthead, the application-usage configuration, the client command an
// action asked for, the system data for inspectors and the command-line log callback. Main thread,
// except GetInspectorSystemData.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "agent/control/options/OptionsManager.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"

#include <cstdint>

class HashAlgorithms;

// With `start`, lets the process table run its passes from now on; then, once allowed, runs one
// pass. Before the start-up has allowed them, no pass runs.
void UpdateClientProcessTable(bool start);
// Once passes are allowed, asks the process table to start its next read with a pass.
void UpdateClientProcessTableFlag();

// Writes the revocation store to the agent's revocation file.
void StoreClientRevocations();

// Keeps the action masthead's download and signature hash algorithm lists (empty when the
// masthead names none) and installs them.
void UpdateAllowedHashAlgorithmsFromMasthead(const HashAlgorithms& download,
                                             const HashAlgorithms& signature);
// Installs the two lists last taken from the masthead, both together.
void UpdateAllowedHashAlgorithms();

// Applies the application-usage settings, with the statistics folder in the storage folder.
void RefreshApplicationUsageConfiguration();

// Holds the client command that an action or an evaluation asked for, with an empty text, until
// the service loop takes it; a later call replaces a command not yet taken.
void SetActionCommand(ClientCommandID id, std::uint32_t argument1, std::uint32_t argument2);
// The held command, which is then no longer held; an empty command (id 0) when none is.
ControlCommand TakeActionCommand();

// The system data of the agent's inspector context: null gives false; otherwise `data` receives
// the options' action-lock controller and the answer is true.
bool GetInspectorSystemData(InspectorSystemData* data);

// Prints the text and a line feed on the standard output.
void CommandLineLogCallback(const char* text);
