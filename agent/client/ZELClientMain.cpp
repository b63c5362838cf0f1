// The agent program ZELClient.
#include "agent/client/AgentClientDriver.h"

int main(int argc, char** argv) {
    AgentClientDriver driver;
    return ClientEntry(argc, argv, driver);
}
