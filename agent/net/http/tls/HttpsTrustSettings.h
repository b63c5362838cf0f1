// The process-wide TLS trust settings of the two HTTP engines: the tunnel CA file chosen at
// start-up, and the CA bundle and untrusted-sites choice of download-action transfers. Each
// engine has its own set. Writers and readers may run on any thread: every access takes one lock,
// and a reader gets a copy, so a TLS set-up reads each value once.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

enum class HttpsEngine { RequestEngine, GetEngine };

struct HttpsTrustSettings {
    // Set: every connection that is not a download-action transfer verifies against it alone.
    FileLocation tunnelCAFile;
    // The only verification source of download-action transfers.
    FileLocation downloadCABundle;
    // Download-action transfers check no certificate.
    bool allowUntrustedSites = false;
};

// A copy of the engine's settings, taken under the lock.
HttpsTrustSettings ReadHttpsTrustSettings(HttpsEngine engine);

// The request engine's settings.
void OverrideHttps(const FileLocation& file);
void SetCaCertPath(const FileLocation& bundle);
void SetAllowUntrustedSites(const bool allow);

// The GET engine's settings.
void HttpOverrideHttps(const FileLocation& file);
void SetClientDownloadHttpsConf(const FileLocation& bundle, bool untrusted);

// Puts both engines' settings back to their empty start (for tests).
void ResetHttpsTrustSettings();
