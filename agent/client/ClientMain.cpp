// The agent's main driver: start-up, service loop and stop.
#include "agent/client/ClientMain.h"

int ClientMain(void*, std::string&, PowerHistory&) {
    return 0;
}
