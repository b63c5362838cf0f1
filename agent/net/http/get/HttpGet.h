// HttpGet: the single-request GET engine. It fetches one URL over HTTP or HTTPS on the calling
// thread and hands the answer to the handler as it arrives, with a watchdog thread beside each
// exchange. Around the exchange it adds a CONNECT tunnel through a proxy for HTTPS, the answers to
// Basic challenges of the server and the proxy (one each per logical request), up to five
// redirects, and the upgrade to HTTPS that the deployment may demand. Every failure is an
// exception of its own class (HttpErrors.h, Http_err_SSL.h), or the handler's own stop exception.
#pragma once

#include "agent/net/http/request/RedirectStatus.h"
#include "foundation/core/time/TimeInterval.h"

class AuthenticationHandler;
class HttpHandlerBase;
struct DownloadTrust;

// Performs the request. `timeout` is the socket's time-out and the base of the watchdog's limit;
// `downloadAction` marks a download-action transfer (no upgrade to HTTPS, the download trust
// rule). `trust`, when given, is this request's own CA bundle and untrusted-sites choice for a
// download-action transfer, in place of the engine's process-wide ones. Returns when the exchange
// ended: the handler has the outcome.
void HttpGet(HttpHandlerBase& handler, AuthenticationHandler& auth, const TimeInterval& timeout,
             const bool downloadAction, const DownloadTrust* trust = nullptr);
