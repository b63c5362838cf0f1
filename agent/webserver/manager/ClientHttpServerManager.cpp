// The HTTPS server's worker: its one instance, the masthead it is given, and its idle worker
// thread. Nothing is served yet.
#include "agent/webserver/manager/ClientHttpServerManager.h"

namespace {

std::mutex instanceLock;
ClientHttpServerManager* instance = nullptr;

// How long the idle worker waits between two turns, in milliseconds.
constexpr unsigned long cIdleServerDelay = 1000;

} // namespace

ClientHttpServerManager::ClientHttpServerManager(bool serve, bool startPaused, WorkerSleep& sleep)
    : BackgroundWorker(startPaused, sleep), serve(serve) {}

std::unique_ptr<ClientHttpServerManager> ClientHttpServerManager::Init(bool serve, bool startPaused,
                                                                       WorkerSleep& sleep) {
    std::unique_ptr<ClientHttpServerManager> manager;
    {
        const std::lock_guard<std::mutex> hold(instanceLock);
        if (instance != nullptr) throw ClientHttpServerManagerExists();
        manager.reset(new ClientHttpServerManager(serve, startPaused, sleep));
        instance = manager.get();
    }
    manager->Launch();
    return manager;
}

bool ClientHttpServerManager::IsInitialized() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    return instance != nullptr;
}

ClientHttpServerManager& ClientHttpServerManager::The() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    return *instance;
}

ClientHttpServerManager::~ClientHttpServerManager() {
    Shutdown(30);
    const std::lock_guard<std::mutex> hold(instanceLock);
    if (instance == this) instance = nullptr;
}

void ClientHttpServerManager::SetMastheadLocation(const FileLocation& location) {
    const std::lock_guard<std::mutex> hold(lock);
    masthead = location;
}

FileLocation ClientHttpServerManager::GetMastheadLocation() const {
    const std::lock_guard<std::mutex> hold(lock);
    return masthead;
}

unsigned long ClientHttpServerManager::DoWork() {
    return cIdleServerDelay;
}
