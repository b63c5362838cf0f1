// The persistent connection's manager: the singleton, a replacement installed for tests, and the
// settings, heartbeats and flags it keeps. No connection is opened in this form.
#include "agent/net/persistent/PersistentConnectionManager.h"

namespace {

PersistentConnectionManager*& InstalledPersistentConnectionManager() {
    static PersistentConnectionManager* manager = nullptr;
    return manager;
}

} // namespace

PersistentConnectionManager::~PersistentConnectionManager() = default;

PersistentConnectionManager& PersistentConnectionManager::The() {
    static PersistentConnectionManager own;
    PersistentConnectionManager* installed = InstalledPersistentConnectionManager();
    return installed != nullptr ? *installed : own;
}

void PersistentConnectionManager::Install(PersistentConnectionManager* manager) {
    InstalledPersistentConnectionManager() = manager;
}

void PersistentConnectionManager::ConfigurePersistentConnection(
    const PersistentConnectionData& data, bool isRegistered) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration = data;
    registered = isRegistered;
    enabled = data.enabled;
}

PersistentConnectionData PersistentConnectionManager::GetConfiguration() const {
    const std::lock_guard<std::mutex> hold(configurationLock);
    return configuration;
}

void PersistentConnectionManager::ReceivedHeartbeat(std::uint32_t seconds) {
    heartbeatSeconds = seconds;
    ++heartbeats;
}
