// The agent's initialisation and its undoing.
#include "agent/client/AgentInitialisation.h"

bool Initialize() {
    return false;
}
void Uninitialize() {}
void InitializeOnce() {}
void SetLocale() {}
bool ShouldFixPermissionOfSecuritySetup() {
    return false;
}
void FixPermissionsOfSecuritySetup() {}
void RevocationLogIncrementCounter(std::string_view, std::string_view) {}
