// The redirect rule of action downloads: such a transfer may follow a redirect to another scheme
// and port, any other transfer may not.
#pragma once

class HeaderHandler;
class URLInfo;

// True exactly when the handler carries the download-action mark, the exchange is not a CONNECT
// and the location has both a scheme and a host.
bool IsUrlFromDownloadAction(bool connect, const HeaderHandler& handler, const URLInfo& location);
