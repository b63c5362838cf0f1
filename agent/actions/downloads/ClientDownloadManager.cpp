// The download manager's singleton and the installation of a replacement, the plug-in manager
// and the jobs' application CA folder.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "files/storage/StoragePath.h"

namespace {

ClientDownloadManager*& InstalledDownloadManager() {
    static ClientDownloadManager* manager = nullptr;
    return manager;
}

} // namespace

ClientDownloadManager::~ClientDownloadManager() = default;

ClientDownloadManager& ClientDownloadManager::The() {
    static ClientDownloadManager own;
    ClientDownloadManager* installed = InstalledDownloadManager();
    return installed != nullptr ? *installed : own;
}

void ClientDownloadManager::Install(ClientDownloadManager* manager) {
    InstalledDownloadManager() = manager;
}

void ClientDownloadManager::DoClientWork(std::uint64_t& actionId, bool& blocked) {
    actionId = 0;
    blocked = false;
}
