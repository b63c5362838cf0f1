// The compliance interface's singleton and the installation of a replacement. No request is
// taken in this form.
#include "agent/ui/compliance/ClientAPIManager.h"

namespace {

ClientAPIManager*& InstalledClientAPIManager() {
    static ClientAPIManager* manager = nullptr;
    return manager;
}

} // namespace

ClientAPIManager::~ClientAPIManager() = default;

ClientAPIManager& ClientAPIManager::The() {
    static ClientAPIManager own;
    ClientAPIManager* installed = InstalledClientAPIManager();
    return installed != nullptr ? *installed : own;
}

void ClientAPIManager::Install(ClientAPIManager* manager) {
    InstalledClientAPIManager() = manager;
}

TimeInterval ClientAPIManager::DoWork(TimeInterval /*budget*/) {
    return TimeInterval();
}
