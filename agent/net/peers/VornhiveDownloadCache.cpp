// The peer download cache: the singleton, a replacement installed for tests, and the settings
// and deployment id it keeps. Nothing is shared with peers in this form.
#include "agent/net/peers/VornhiveDownloadCache.h"

namespace {

VornhiveDownloadCache*& InstalledVornhiveDownloadCache() {
    static VornhiveDownloadCache* cache = nullptr;
    return cache;
}

} // namespace

VornhiveDownloadCache::~VornhiveDownloadCache() = default;

VornhiveDownloadCache& VornhiveDownloadCache::The() {
    static VornhiveDownloadCache own;
    VornhiveDownloadCache* installed = InstalledVornhiveDownloadCache();
    return installed != nullptr ? *installed : own;
}

void VornhiveDownloadCache::Install(VornhiveDownloadCache* cache) {
    InstalledVornhiveDownloadCache() = cache;
}

void VornhiveDownloadCache::ConfigurePeerCache(const PeerCacheSettings& given) {
    const std::lock_guard<std::mutex> hold(lock);
    settings = given;
}

void VornhiveDownloadCache::ReconfigurePeerCache(const PeerCacheSettings& given) {
    ConfigurePeerCache(given);
}

PeerCacheSettings VornhiveDownloadCache::GetSettings() const {
    const std::lock_guard<std::mutex> hold(lock);
    return settings;
}

void VornhiveDownloadCache::UpdateDeploymentId(std::string_view id) {
    const std::lock_guard<std::mutex> hold(lock);
    deploymentId = std::string(id);
}

std::string VornhiveDownloadCache::GetDeploymentId() const {
    const std::lock_guard<std::mutex> hold(lock);
    return deploymentId;
}
