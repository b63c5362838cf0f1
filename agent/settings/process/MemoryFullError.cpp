// The new-handler of the agent.
#include "agent/settings/process/MemoryFullError.h"

void SetNewHandler() {
    std::set_new_handler([] { throw MemoryFullError(0); });
}
