// The two engines' trust settings behind one lock.
#include "agent/net/http/tls/HttpsTrustSettings.h"

#include <mutex>

namespace {

std::mutex& TrustSettingsLock() {
    static std::mutex lock;
    return lock;
}

HttpsTrustSettings& EngineSettings(HttpsEngine engine) {
    static HttpsTrustSettings requestEngine;
    static HttpsTrustSettings getEngine;
    return engine == HttpsEngine::GetEngine ? getEngine : requestEngine;
}

template <class Change>
void ChangeSettings(HttpsEngine engine, Change change) {
    std::lock_guard<std::mutex> hold(TrustSettingsLock());
    change(EngineSettings(engine));
}

} // namespace

HttpsTrustSettings ReadHttpsTrustSettings(HttpsEngine engine) {
    std::lock_guard<std::mutex> hold(TrustSettingsLock());
    return EngineSettings(engine);
}

void OverrideHttps(const FileLocation& file) {
    ChangeSettings(HttpsEngine::RequestEngine,
                   [&](HttpsTrustSettings& settings) { settings.tunnelCAFile = file; });
}

void SetCaCertPath(const FileLocation& bundle) {
    ChangeSettings(HttpsEngine::RequestEngine,
                   [&](HttpsTrustSettings& settings) { settings.downloadCABundle = bundle; });
}

void SetAllowUntrustedSites(const bool allow) {
    ChangeSettings(HttpsEngine::RequestEngine,
                   [&](HttpsTrustSettings& settings) { settings.allowUntrustedSites = allow; });
}

void HttpOverrideHttps(const FileLocation& file) {
    ChangeSettings(HttpsEngine::GetEngine,
                   [&](HttpsTrustSettings& settings) { settings.tunnelCAFile = file; });
}

void SetClientDownloadHttpsConf(const FileLocation& bundle, bool untrusted) {
    ChangeSettings(HttpsEngine::GetEngine, [&](HttpsTrustSettings& settings) {
        settings.downloadCABundle = bundle;
        settings.allowUntrustedSites = untrusted;
    });
}

void ResetHttpsTrustSettings() {
    ChangeSettings(HttpsEngine::RequestEngine,
                   [](HttpsTrustSettings& settings) { settings = HttpsTrustSettings(); });
    ChangeSettings(HttpsEngine::GetEngine,
                   [](HttpsTrustSettings& settings) { settings = HttpsTrustSettings(); });
}
