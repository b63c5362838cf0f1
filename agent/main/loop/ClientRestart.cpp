// ClientRestart: running the client-restart action until the agent is asked to stop.
#include "agent/main/loop/ClientRestart.h"

bool ClientRestart(ClientRestartServices& services) {
    constexpr std::uint32_t sliceMilliseconds = 1000;
    const TimeInterval limit = TimeInterval::Minute();
    services.LogEntry("Starting self imposed client restart.");
    services.FlushSettings();
    std::unique_ptr<RestartAction> action = services.CreateClientRestartAction();
    const Instant started = services.Now();
    for (;;) {
        if (services.GetStopRequest()) {
            services.FlushSettings();
            return true;
        }
        if (action != nullptr) action->DoWork(sliceMilliseconds);
        if (services.Now() - started > limit) return false;
        services.Sleep(1000, 250);
    }
}
