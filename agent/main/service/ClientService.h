// Stopping and starting the agent from the short-lived command-line process: finding another
// running agent process by its name, stopping it through the service manager or with signals,
// and starting it again through the service manager or the init script.
#pragma once

#include "agent/main/service/ServiceControl.h"

#include <sys/types.h>

#include <functional>
#include <string>

// What service control acts through. The process-wide hooks ask systemd, pause with sleep(3) and
// signal with kill(2); tests put their own in place with ScopedClientServiceHooks.
struct ClientServiceHooks {
    ServiceControl* service = nullptr;
    // Pauses the caller for the given number of seconds.
    std::function<void(unsigned)> sleep;
    // Sends a signal; 0, or the error number of the failure.
    std::function<int(pid_t, int)> sendSignal;
    // Tried when the service manager's start command cannot be run.
    std::string initScript = "/etc/init.d/zelclient";
};

// The agent's process name.
inline constexpr char cClientProcessName[] = "ZELClient";

// Puts `hooks` in place of the process-wide ones for its lifetime (tests; not thread-safe).
class ScopedClientServiceHooks {
public:
    explicit ScopedClientServiceHooks(ClientServiceHooks hooks);
    ~ScopedClientServiceHooks();
    ScopedClientServiceHooks(const ScopedClientServiceHooks&) = delete;
    ScopedClientServiceHooks& operator=(const ScopedClientServiceHooks&) = delete;

private:
    ClientServiceHooks* previous_;
    ClientServiceHooks hooks_;
};

// The process id of another process named "ZELClient" (never the calling process); 0 when there
// is none; -1 when the process list cannot be read.
long GetClientPid();

// True when the answer is known; `running` then tells whether another agent process exists.
bool ClientIsRunning(bool& running);

// Stops the running agent. A service that the service manager runs is disabled (lasting until
// StartClient) and polled up to 60 times, two seconds apart, never signalled; otherwise the
// process gets SIGTERM and then SIGKILL, each followed by up to 15 polls two seconds apart. True
// when no agent process runs any more.
bool StopClient();

// Replaces the process with the service manager's start command, else with the init script
// ("start"), else tries the init script again after 30 seconds. Returns false only when none
// of them could be run; callers print their own message then.
bool StartClient();
