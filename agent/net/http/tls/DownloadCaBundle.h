// The CA bundle of download-action transfers: the built-in bundle, alone or after the extra
// certificates of the "TrustedDownloadCerts" folder and of two settings, assembled into a file
// the transfer owns. The download objects call these as their own operations.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// The setting `_ZELClient_Download_UntrustedSites` (false when unset or unreadable).
bool AllowUntrustedSites();
// "__ZELData/ZEL Support Test/ca-bundle.crt" below the storage folder when that file exists,
// else "__ZELData/ZEL Support/ca-bundle.crt" (not checked).
const FileLocation GetDefaultCaCertPath();
// Writes the extra certificates, each followed by a line feed, into `target` (an existing empty
// file), then the built-in bundle unless the setting `_ZELClient_Download_IgnoreDefaultCaCerts`
// says to leave it out. Returns `target` when something was added or the built-in bundle is
// ignored, else the built-in bundle. A `target` that is not a regular file gives the built-in
// bundle untouched. File errors of a source or of `target` propagate.
const FileLocation GetCaCertPath(const FileLocation& target);
