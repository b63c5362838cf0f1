// Registration's notices on the agent's connections: the companion agent's channel (a changed
// computer id, a newly selected relay), the persistent connection the relay allows or refuses,
// and the peer cache's multicast interface.
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/net/a2a/A2AServer.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"

void AgentRegistrationServices::SendComputerIdChangeNotice(std::string_view id) {
    if (companion != nullptr) companion->SendComputerIdChangeNotice(false, id);
}

void AgentRegistrationServices::SendRelaySelectNotice(std::string_view addressPort) {
    if (companion != nullptr) companion->SendRelaySelectNotice(false, addressPort);
}

void AgentRegistrationServices::PreparePersistentConnection() {
    PersistentConnectionManager::The().PreparePersistentConnection();
}

void AgentRegistrationServices::ClosePersistentConnection() {
    PersistentConnectionManager::The().ClosePersistentConnection();
}

void AgentRegistrationServices::SetIfIndexFromSocket(std::string_view localAddress) {
    // The peer cache multicasts through the interface of the relay connection's own address.
    VornhiveDownloadCache::The().SetIfIndexFromSocket(localAddress);
}
