// The CA bundle of download-action transfers: the built-in bundle, alone or after the extra
// certificates of the "TrustedDownloadCerts" folder, of a configured folder and of a configured
// file, assembled into a file the transfer owns. The download jobs pass the CA values of their
// configuration; the URL fetch passes the agent's settings. Every step is told to a log callback
// (the jobs' debug file), and a certificate that cannot be read only ends its own step.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <string>
#include <string_view>

// The four CA values of a download.
struct DownloadCaSettings {
    // No certificate is checked; no bundle is built.
    bool untrustedSitesAllowed = false;
    // A folder of further certificates (empty: none).
    std::string caCertDirectory;
    // The built-in bundle is left out.
    bool ignoreDefaultCaCerts = false;
    // One further certificate file (empty: none); the older form of the folder.
    std::string caCertPath;
};

// Receives one line of the bundle's story.
using CaBundleLog = std::function<void(std::string_view line)>;

// The values of the settings `_ZELClient_Download_UntrustedSites`,
// `_ZELClient_Download_CaCertDirectory`, `_ZELClient_Download_IgnoreDefaultCaCerts` and
// `_ZELClient_Download_CaCertPath` (false or empty when unset or unreadable).
DownloadCaSettings ReadDownloadCaSettings();
// The setting `_ZELClient_Download_UntrustedSites` alone.
bool AllowUntrustedSites();
// "__ZELData/ZEL Support Test/ca-bundle.crt" below the storage folder when something is there,
// else "__ZELData/ZEL Support/ca-bundle.crt" (not checked).
const FileLocation GetDefaultCaCertPath();
// The folder "TrustedDownloadCerts" below the storage folder.
const FileLocation GetAppCaCertPath();
// Writes into `target` (an existing empty file) the files named "*.crt" or "*.pem" (exact case)
// of the application folder, then of the configured folder, each followed by a line feed, then
// the configured file and a line feed, then the built-in bundle unless it is ignored or nothing
// was added. Returns `target` when something was added or the built-in bundle is ignored, else
// the built-in bundle. A `target` that is not a regular file gives the built-in bundle untouched.
// A source that cannot be read ends its step with a log line; only a `target` that cannot be
// opened throws.
const FileLocation GetCaCertPath(const FileLocation& target, const DownloadCaSettings& settings,
                                 const CaBundleLog& log = {});
