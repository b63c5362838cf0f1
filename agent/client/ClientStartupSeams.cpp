// The start-up's initialisation calls, replaceable by tests.
#include "agent/client/ClientStartupSeams.h"

#include "agent/client/AgentInitialisation.h"

namespace {

// Null selects the agent's own function. The pointers are tested at each call, so a replacement
// takes effect from the next one.
bool (*installedInitialize)() = nullptr;
void (*installedUninitialize)() = nullptr;

} // namespace

namespace ClientStartupSeams {

bool Initialize() {
    return installedInitialize ? installedInitialize() : ::Initialize();
}

void Uninitialize() {
    if (installedUninitialize)
        installedUninitialize();
    else
        ::Uninitialize();
}

// The two are independent: passing a function and null replaces Initialize while Uninitialize
// still runs the agent's own.
void SetInitialisation(bool (*initialize)(), void (*uninitialize)()) {
    installedInitialize = initialize;
    installedUninitialize = uninitialize;
}

} // namespace ClientStartupSeams
