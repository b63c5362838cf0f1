// The redirect rule of action downloads.
#include "agent/net/http/handlers/DownloadActionRedirect.h"

#include "agent/net/relayio/HeaderHandler.h"
#include "foundation/formats/url/URLInfo.h"

bool IsUrlFromDownloadAction(bool connect, const HeaderHandler& handler, const URLInfo& location) {
    if (!handler.downloadAction || connect) return false;
    return location.HasScheme() && location.HasAuthority() && !location.UHost().IsEmpty();
}
