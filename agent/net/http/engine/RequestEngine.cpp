// The request engine's layers above one exchange: the retry layer (challenges, redirects), the
// URL layer (scheme, port, TLS, the CONNECT tunnel), the public wrappers and the persistent
// connection.
#include "agent/net/http/engine/RequestEngine.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/handlers/DownloadActionRedirect.h"
#include "agent/net/http/handlers/ReplaceRequestHeaderHandler.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/sockets/SocketBuilder.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/text/textops/TextComparison.h"

namespace {

constexpr SocketUnified::SocketCloseBehavior closeByRequest{-2300};
constexpr SocketUnified::SocketCloseBehavior closeForReuse{0};
constexpr int maximumRedirects = 5;
constexpr int maximumProxyAuthorizations = 3;
constexpr int maximumRepeats = 3;

TimeInterval DefaultTimeout() {
    return TimeInterval(60 * 1000000LL);
}

// "/" when the URL has no path, else its path with the query.
CopiedUString<UTF8> PathWithQuery(const URLInfo& info) {
    if (!info.HasPath()) return CopiedUString<UTF8>(U8("/"));
    CopiedUString<UTF8> path(info.Path().UText());
    if (info.HasQuery()) {
        path += U8("?");
        path += info.Query().UText();
    }
    return path;
}

bool SameText(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// Where a redirect sends the next request. False for a location that names no usable target.
bool FollowRedirect(const UStringRef<UTF8>& location, int status, bool connect,
                    const HeaderHandler& handler, AuthenticationHandler& auth,
                    CopiedUString<UTF8>& host, std::uint16_t& port, CopiedUString<UTF8>& path,
                    bool& useTLS, bool& httpsForced) {
    try {
        const URLInfo info(location);
        const bool https = info.HasScheme() && EqualIgnoringCase(info.Scheme(), U8("https"));
        const bool http = info.HasScheme() && EqualIgnoringCase(info.Scheme(), U8("http"));
        if (!connect && !handler.downloadAction && !useTLS && status == 301 && https) {
            useTLS = true;
            httpsForced = true;
            ClientAuthenticationCredentials& credentials = auth.ClientCredentials();
            credentials.forceHttps = true;
            credentials.authenticationRequired = true;
            credentials.checkServer = true;
        } else if (IsUrlFromDownloadAction(connect, handler, info) && (https || http)) {
            useTLS = https;
            port = https ? 443 : 80;
        }
        host = info.HasAuthority() ? info.UnbracketedHost() : UStringRef<UTF8>();
        if (info.HasPort()) {
            const std::uint32_t named = info.Port();
            if (named > 65535) return false;
            port = static_cast<std::uint16_t>(named);
        }
        path = PathWithQuery(info);
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}

} // namespace

int commonHttpRequestInternal(enumHttpMethod method, const UStringRef<UTF8>& firstHost,
                              std::uint16_t firstPort, const UStringRef<UTF8>& firstPath,
                              AuthenticationHandler& auth, const FileLocation& upload,
                              const FileLocation& download, HeaderHandler& handler, int* status,
                              bool useTLS, bool httpsForced, bool connect, RequestProgress progress,
                              GetStopFunctor& stop, SharingPtr<SocketUnified> socket,
                              CopiedUString<UTF8>& authorization, bool allowServerBasic,
                              const DownloadTrust* trust) {
    CopiedUString<UTF8> host(firstHost);
    std::uint16_t port = firstPort;
    CopiedUString<UTF8> path(firstPath);
    int redirects = 0;
    int proxyAuthorizations = 0;
    bool firstProxyChallenge = true;
    CopiedUString<UTF8> proxyAuthorization;
    if (auth.BasicOffered()) proxyAuthorization = auth.CachedProxyAuthorization();
    CopiedUString<UTF8> lastProxyValue;
    CopiedUString<UTF8> serverChallenge, proxyChallenge, location;
    int result = 0;
    for (;;) {
        result = commonHttpRequest(
            method, host.Ref(), port, path.Ref(), upload, download, handler, status, useTLS,
            httpsForced, auth.RequireTLS12(), connect, progress, stop, authorization,
            proxyAuthorization, serverChallenge, proxyChallenge, location, auth.ProxyHost(),
            auth.ProxyPort(), auth.AddressOrdering(), socket, auth.ClientCredentials(), trust);
        if (result != RequestCompleted) break;
        const UStringRef<UTF8> word = getHttpMethod(connect, method);
        CopiedUString<UTF8> realm;
        if (*status == 401) {
            result = auth.GetAuthorization(word, serverChallenge.Ref(), path.Ref(), authorization,
                                           realm, allowServerBasic, *status)
                         ? RequestRetryWithAuthorization
                         : RequestStopped;
            break;
        }
        if (*status == 407) {
            CopiedUString<UTF8> value;
            const bool produced = auth.GetAuthorization(word, proxyChallenge.Ref(), path.Ref(),
                                                        value, realm, firstProxyChallenge, *status);
            firstProxyChallenge = false;
            const bool fresh =
                proxyAuthorizations == 0 || !SameText(value.Ref(), lastProxyValue.Ref());
            if (produced && fresh && proxyAuthorizations < maximumProxyAuthorizations) {
                ++proxyAuthorizations;
                lastProxyValue = value.Ref();
                proxyAuthorization = value.Ref();
                continue;
            }
            result = RequestStopped;
            break;
        }
        if (!isRedirect(*status)) break;
        const CopiedUString<UTF8> previousHost(host.Ref());
        const std::uint16_t previousPort = port;
        const bool previousTLS = useTLS;
        const bool usable = FollowRedirect(location.Ref(), *status, connect, handler, auth, host,
                                           port, path, useTLS, httpsForced);
        if (!download.IsEmpty()) ForceNonexistence(download);
        *status = 0;
        if (!usable) {
            result = RequestNoAddress;
            break;
        }
        // Credentials meant for one server go to no other: another host, port or scheme gets the
        // next request without them.
        if (!EqualIgnoringCase(previousHost.Ref(), host.Ref()) || previousPort != port ||
            previousTLS != useTLS)
            authorization = CopiedUString<UTF8>();
        if (redirects == maximumRedirects) {
            result = RequestTooManyRedirects;
            break;
        }
        ++redirects;
        location = CopiedUString<UTF8>();
    }
    if (result != RequestCompleted || *status != 200)
        auth.SetCachedProxyAuthorization(UStringRef<UTF8>());
    else if (auth.BasicOffered() && !proxyAuthorization.Ref().IsEmpty())
        auth.SetCachedProxyAuthorization(proxyAuthorization.Ref());
    return result;
}

int commonHttpRequestWithProgress(enumHttpMethod method, const URL& url,
                                  AuthenticationHandler& auth, const FileLocation& upload,
                                  const FileLocation& download, HeaderHandler& handler, int* status,
                                  TimeInterval timeout, RequestProgress progress,
                                  GetStopFunctor& stop, const DownloadTrust* trust) {
    if (url.UText().IsEmpty()) return RequestEmptyURL;
    CopiedUString<UTF8> host, path;
    std::uint16_t port = 0;
    bool useTLS = false;
    try {
        const URLInfo info(url);
        if (!info.HasScheme() || !info.HasAuthority()) return RequestBadScheme;
        if (EqualIgnoringCase(info.Scheme(), U8("https"))) {
            useTLS = true;
            port = 443;
        } else if (EqualIgnoringCase(info.Scheme(), U8("http"))) {
            port = 80;
        } else {
            return RequestBadScheme;
        }
        host = info.UnbracketedHost();
        if (info.HasPort()) {
            const std::uint32_t named = info.Port();
            if (named > 65535) return RequestBadScheme;
            port = static_cast<std::uint16_t>(named);
        }
        path = PathWithQuery(info);
    } catch (const DebuggableException&) {
        return RequestBadScheme;
    }
    bool httpsForced = false;
    if (auth.ClientCredentials().forceHttps) {
        useTLS = true;
        httpsForced = true;
    }
    const bool tunnel =
        useTLS && !auth.ProxyHost().IsEmpty() && !SocketHelpers::IsLocalAddress(host.Ref());
    CopiedUString<UTF8> authorization;
    for (int repeats = 0;; ++repeats) {
        SharingPtr<SocketUnified> socket(SocketBuilder()
                                             .IPv4()
                                             .Timeout(timeout)
                                             .Stream()
                                             .UseCombinedStack(true)
                                             .CloseBehavior(closeForReuse)
                                             .Finish()
                                             .release());
        CopiedUString<UTF8> remembered;
        if (tunnel) {
            CopiedUString<UTF8> tunnelAuthorization;
            int result = commonHttpRequestInternal(GET, host.Ref(), port, path.Ref(), auth,
                                                   EmptyFileLocation(), EmptyFileLocation(),
                                                   handler, status, false, false, true, progress,
                                                   stop, socket, tunnelAuthorization, true);
            if (result != RequestCompleted || *status != 200) {
                if (result != RequestTlsProtocolFailed) result = RequestTunnelFailed;
                socket->ShutdownSocket(closeByRequest, true);
                return result;
            }
            remembered = authorization.Ref();
        }
        const int result = commonHttpRequestInternal(
            method, host.Ref(), port, path.Ref(), auth, upload, download, handler, status, useTLS,
            httpsForced, false, progress, stop, socket, authorization, true, trust);
        socket->ShutdownSocket(closeByRequest, true);
        if (result == RequestRetryWithAuthorization && repeats < maximumRepeats &&
            !SameText(authorization.Ref(), remembered.Ref()))
            continue;
        return result;
    }
}

int EstablishPersistentConnection(const UStringRef<UTF8>& host, std::uint16_t port,
                                  AuthenticationHandler& auth, HeaderHandler& handler, int* status,
                                  RequestProgress progress, GetStopFunctor& stop,
                                  SharingPtr<SocketUnified> socket) {
    const UStringRef<UTF8> path = U8("/");
    const bool httpsForced = auth.ClientCredentials().forceHttps;
    const bool tunnel = !auth.ProxyHost().IsEmpty();
    CopiedUString<UTF8> authorization;
    for (int repeats = 0;; ++repeats) {
        CopiedUString<UTF8> remembered;
        if (tunnel) {
            CopiedUString<UTF8> tunnelAuthorization;
            int result = commonHttpRequestInternal(
                GET, host, port, path, auth, EmptyFileLocation(), EmptyFileLocation(), handler,
                status, false, false, true, progress, stop, socket, tunnelAuthorization, true);
            if (result != RequestCompleted || *status != 200)
                return result == RequestTlsProtocolFailed ? result : RequestTunnelFailed;
            remembered = authorization.Ref();
        }
        const int result = commonHttpRequestInternal(
            GET, host, port, path, auth, EmptyFileLocation(), EmptyFileLocation(), handler, status,
            true, httpsForced, false, progress, stop, socket, authorization, true);
        if (result == RequestRetryWithAuthorization && repeats < maximumRepeats &&
            !SameText(authorization.Ref(), remembered.Ref())) {
            socket->ShutdownSocket(closeForReuse, false);
            continue;
        }
        return result;
    }
}

int GetHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& download,
                        HeaderHandler& handler, int* status, TimeInterval timeout,
                        RequestProgress progress, GetStopFunctor& stop,
                        const DownloadTrust* trust) {
    return commonHttpRequestWithProgress(GET, url, auth, EmptyFileLocation(), download, handler,
                                         status, timeout, progress, stop, trust);
}

int PostHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                         const FileLocation& download, HeaderHandler& handler, int* status,
                         TimeInterval timeout, RequestProgress progress, GetStopFunctor& stop,
                         const DownloadTrust* trust) {
    return commonHttpRequestWithProgress(POST, url, auth, upload, download, handler, status,
                                         timeout, progress, stop, trust);
}

int PutHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                        const FileLocation& download, HeaderHandler& handler, int* status,
                        TimeInterval timeout, RequestProgress progress, GetStopFunctor& stop) {
    return commonHttpRequestWithProgress(PUT, url, auth, upload, download, handler, status, timeout,
                                         progress, stop);
}

int GetHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& download,
                        HeaderHandler& handler, int* status, RequestProgress progress,
                        bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return GetHttpWithProgress(url, auth, download, handler, status, DefaultTimeout(), progress,
                               adapter);
}

int PostHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                         const FileLocation& download, HeaderHandler& handler, int* status,
                         RequestProgress progress, bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return PostHttpWithProgress(url, auth, upload, download, handler, status, DefaultTimeout(),
                                progress, adapter);
}

namespace {

int WithHeaders(enumHttpMethod method, const URL& url, const FileLocation& upload,
                const FileLocation& download, const UStringRef<UTF8>& captureName,
                CopiedUString<UTF8>& captured, int* status, const UStringRef<UTF8>& requestHeaders,
                TimeInterval timeout, GetStopFunctor& stop, AuthenticationHandler& auth) {
    ReplaceRequestHeaderHandler handler(captureName, requestHeaders);
    const int result = commonHttpRequestWithProgress(method, url, auth, upload, download, handler,
                                                     status, timeout, nullptr, stop);
    captured = handler.capturedValue.Ref();
    return result;
}

} // namespace

int GetHttpWithHeaders(const URL& url, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                       GetStopFunctor& stop, AuthenticationHandler& auth) {
    return WithHeaders(GET, url, EmptyFileLocation(), download, captureName, captured, status,
                       requestHeaders, timeout, stop, auth);
}

int PostHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                        const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                        int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                        GetStopFunctor& stop, AuthenticationHandler& auth) {
    return WithHeaders(POST, url, upload, download, captureName, captured, status, requestHeaders,
                       timeout, stop, auth);
}

int PutHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                       GetStopFunctor& stop, AuthenticationHandler& auth) {
    return WithHeaders(PUT, url, upload, download, captureName, captured, status, requestHeaders,
                       timeout, stop, auth);
}

int GetHttp(const URL& url, const FileLocation& download, const UStringRef<UTF8>& captureName,
            CopiedUString<UTF8>& captured, int* status, TimeInterval timeout, GetStopFunctor& stop,
            AuthenticationHandler& auth) {
    return GetHttpWithHeaders(url, download, captureName, captured, status, UStringRef<UTF8>(),
                              timeout, stop, auth);
}

int PostHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
             const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
             TimeInterval timeout, GetStopFunctor& stop, AuthenticationHandler& auth) {
    return PostHttpWithHeaders(url, upload, download, captureName, captured, status,
                               UStringRef<UTF8>(), timeout, stop, auth);
}

int PutHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
            const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
            TimeInterval timeout, GetStopFunctor& stop, AuthenticationHandler& auth) {
    return PutHttpWithHeaders(url, upload, download, captureName, captured, status,
                              UStringRef<UTF8>(), timeout, stop, auth);
}

int PostHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
             const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
             AuthenticationHandler& auth, bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return PostHttp(url, upload, download, captureName, captured, status, DefaultTimeout(), adapter,
                    auth);
}

int GetHttpWithHeaders(const URL& url, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders,
                       AuthenticationHandler& auth, bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return GetHttpWithHeaders(url, download, captureName, captured, status, requestHeaders,
                              DefaultTimeout(), adapter, auth);
}

int PostHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                        const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                        int* status, const UStringRef<UTF8>& requestHeaders,
                        AuthenticationHandler& auth, bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return PostHttpWithHeaders(url, upload, download, captureName, captured, status, requestHeaders,
                               DefaultTimeout(), adapter, auth);
}
