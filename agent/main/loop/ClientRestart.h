// ClientRestart: the agent restarts itself from inside by running the built-in client-restart
// action until the service manager's stop request arrives, for at most 60 seconds.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <memory>

// The running client-restart action.
class RestartAction {
public:
    virtual ~RestartAction() = default;
    // Lets the action work for one time slice.
    virtual void DoWork(std::uint32_t sliceMilliseconds) = 0;
};

// What the restart needs of the settings store, the action manager and the control manager.
class ClientRestartServices {
public:
    virtual ~ClientRestartServices() = default;
    virtual void FlushSettings() = 0;
    // The client-restart action for the action site, in the action manager's context.
    virtual std::unique_ptr<RestartAction> CreateClientRestartAction() = 0;
    virtual bool GetStopRequest() = 0;
    // Sleeps `total` milliseconds in slices, waking for messages.
    virtual void Sleep(std::uint32_t total, std::uint32_t slice) = 0;
    virtual Instant Now() = 0;
    // An agent-log entry.
    virtual void LogEntry(const char* text) = 0;
};

// True when the stop request arrived within 60 seconds (the settings are then flushed again);
// false when it did not.
bool ClientRestart(ClientRestartServices& services);
