// HandleDownloadException: what a download job makes of the exception that ended a transfer.
#pragma once

#include "foundation/text/strings/CopiedUString.h"

// Only inside a handler. Rethrows the exception being handled and classifies it:
//   - HttpHandlerKilled and HttpHandlerCANCEL leave unchanged, to the caller;
//   - an error of the HTTP and download family sets `name` to its class name, except that
//     Http_err_SSL sets it to its message;
//   - any other standard exception (file errors included) sets `detail` to its text;
//   - anything else sets `name` to "Unexpected communications error".
// Each case writes only the one out-parameter it names. A derived class is recognised before
// its base (HttpRestartableServerBusy, not HttpRestartableBadHttpStatus). The job tells an
// inactivity time-out from other failures by the name "DownloadInactivityTimeout".
void HandleDownloadException(CopiedUString<UTF8>& name, CopiedUString<UTF8>& detail);
