// The download manager's singleton and the installation of a replacement, the download
// configuration's port redirection, the plug-in manager and the jobs' application CA folder.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "files/storage/StoragePath.h"

#include <atomic>

namespace {

ClientDownloadManager*& InstalledDownloadManager() {
    static ClientDownloadManager* manager = nullptr;
    return manager;
}

std::atomic<std::uint16_t> redirectionSource{0};
std::atomic<std::uint16_t> redirectionDestination{0};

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

void DownloadConfiguration::SetPortRedirectionTunnel(std::uint16_t source,
                                                     std::uint16_t destination) {
    redirectionSource = source;
    redirectionDestination = destination;
}

std::uint16_t DownloadConfiguration::GetRedirectionSourcePort() {
    return redirectionSource;
}

std::uint16_t DownloadConfiguration::GetRedirectionDestinationPort() {
    return redirectionDestination;
}

DownloadPluginManager& DownloadPluginManager::The() {
    static DownloadPluginManager manager;
    return manager;
}

FileLocation JobThread::GetAppCaCertPath() {
    return StoragePath::GetStorageLocation().Child(U8("TrustedDownloadCerts"));
}
