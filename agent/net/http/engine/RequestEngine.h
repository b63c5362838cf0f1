// The request engine: one HTTP/1.0 exchange (GET, POST, PUT, or a CONNECT that opens a proxy
// tunnel) run on a worker thread of its own while the calling thread polls, so that the caller
// can answer a stop request and give up on a connection that has gone silent. Around that core: a
// retry layer (401 and 407 challenges, redirects), a URL layer (scheme, port, TLS, the CONNECT
// tunnel through a proxy) and the public wrappers. Every function returns a RequestResult code
// (0 or negative) and stores the last HTTP status through its status out-parameter; nothing is
// thrown for network, TLS or answer errors.
//
// The worker never touches the caller's objects after the caller has returned: it works on its
// own copies of the files, texts and socket share, and reaches the header handler and the stop
// check only while the caller is still waiting.
#pragma once

#include "agent/net/http/request/HttpMethod.h"
#include "agent/net/http/request/RedirectStatus.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "foundation/text/strings/CopiedUString.h"

#include <chrono>
#include <cstdint>
#include <string>

class AuthenticationHandler;
class FileLocation;
class GetStopFunctor;
class HeaderHandler;
class SocketUnified;
struct ClientAuthenticationCredentials;
struct DownloadTrust;

using RequestProgress = bool (*)(const UStringRef<UTF8>& stage);

// The caller's polling interval after the worker has started: 100 milliseconds. Tests shorten it
// to run the stall and grace counts quickly.
void SetRequestPollInterval(std::chrono::milliseconds interval);
// Worker threads of the engine whose exchange has not yet ended.
int RunningRequestWorkers();
// Waits (at most `limit`) until no worker runs, and then for the threads to leave: a worker's
// thread ends up to one abandonment poll (100 ms) after its exchange, and the TLS library frees
// its per-thread state only then. True when none ran any more. For orderly ends (tests).
bool WaitForRequestWorkers(std::chrono::milliseconds limit);

// Sleeps one polling interval (there is no message loop to serve here).
void SleepAndProcessMessages();

// The public wrappers. `timeout` is the socket time-out; forms without one use 60 seconds.
// `trust`, when given, is the CA bundle and untrusted-sites choice of a download-action request;
// it is used in place of the process-wide ones for this request alone.
int GetHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& download,
                        HeaderHandler& handler, int* status, TimeInterval timeout,
                        RequestProgress progress, GetStopFunctor& stop,
                        const DownloadTrust* trust = nullptr);
int PostHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                         const FileLocation& download, HeaderHandler& handler, int* status,
                         TimeInterval timeout, RequestProgress progress, GetStopFunctor& stop,
                         const DownloadTrust* trust = nullptr);
int PutHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                        const FileLocation& download, HeaderHandler& handler, int* status,
                        TimeInterval timeout, RequestProgress progress, GetStopFunctor& stop);
int GetHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& download,
                        HeaderHandler& handler, int* status, RequestProgress progress,
                        bool (*stop)());
int PostHttpWithProgress(const URL& url, AuthenticationHandler& auth, const FileLocation& upload,
                         const FileLocation& download, HeaderHandler& handler, int* status,
                         RequestProgress progress, bool (*stop)());

// The headers forms: a "Tarnel GetPostHTTP" handler that sends `requestHeaders` (complete lines)
// in place of its user-agent line when they are not empty, and captures the answer's value of
// the header `captureName` into `captured`.
int GetHttpWithHeaders(const URL& url, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                       GetStopFunctor& stop, AuthenticationHandler& auth);
int PostHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                        const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                        int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                        GetStopFunctor& stop, AuthenticationHandler& auth);
int PutHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders, TimeInterval timeout,
                       GetStopFunctor& stop, AuthenticationHandler& auth);
int GetHttp(const URL& url, const FileLocation& download, const UStringRef<UTF8>& captureName,
            CopiedUString<UTF8>& captured, int* status, TimeInterval timeout, GetStopFunctor& stop,
            AuthenticationHandler& auth);
int PostHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
             const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
             TimeInterval timeout, GetStopFunctor& stop, AuthenticationHandler& auth);
int PutHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
            const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
            TimeInterval timeout, GetStopFunctor& stop, AuthenticationHandler& auth);

// The older forms: 60 seconds, and a plain stop function asked by the waiting side.
int PostHttp(const URL& url, const FileLocation& upload, const FileLocation& download,
             const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured, int* status,
             AuthenticationHandler& auth, bool (*stop)());
int GetHttpWithHeaders(const URL& url, const FileLocation& download,
                       const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                       int* status, const UStringRef<UTF8>& requestHeaders,
                       AuthenticationHandler& auth, bool (*stop)());
int PostHttpWithHeaders(const URL& url, const FileLocation& upload, const FileLocation& download,
                        const UStringRef<UTF8>& captureName, CopiedUString<UTF8>& captured,
                        int* status, const UStringRef<UTF8>& requestHeaders,
                        AuthenticationHandler& auth, bool (*stop)());

// A GET of "/" over TLS on the caller's socket (through a CONNECT tunnel when the handler names
// a proxy), leaving the socket connected after a 200 answer.
int EstablishPersistentConnection(const UStringRef<UTF8>& host, std::uint16_t port,
                                  AuthenticationHandler& auth, HeaderHandler& handler, int* status,
                                  RequestProgress progress, GetStopFunctor& stop,
                                  SharingPtr<SocketUnified> socket);

// The URL layer.
int commonHttpRequestWithProgress(enumHttpMethod method, const URL& url,
                                  AuthenticationHandler& auth, const FileLocation& upload,
                                  const FileLocation& download, HeaderHandler& handler, int* status,
                                  TimeInterval timeout, RequestProgress progress,
                                  GetStopFunctor& stop, const DownloadTrust* trust = nullptr);

// The retry layer: challenges and redirects on one socket.
int commonHttpRequestInternal(enumHttpMethod method, const UStringRef<UTF8>& host,
                              std::uint16_t port, const UStringRef<UTF8>& path,
                              AuthenticationHandler& auth, const FileLocation& upload,
                              const FileLocation& download, HeaderHandler& handler, int* status,
                              bool useTLS, bool httpsForced, bool connect, RequestProgress progress,
                              GetStopFunctor& stop, SharingPtr<SocketUnified> socket,
                              CopiedUString<UTF8>& authorization, bool allowServerBasic,
                              const DownloadTrust* trust = nullptr);

// One exchange: starts the worker and waits for it.
int commonHttpRequest(enumHttpMethod method, const UStringRef<UTF8>& host, std::uint16_t port,
                      const UStringRef<UTF8>& path, const FileLocation& upload,
                      const FileLocation& download, HeaderHandler& handler, int* status,
                      bool useTLS, bool httpsForced, bool requireTLS12, bool connect,
                      RequestProgress progress, GetStopFunctor& stop,
                      CopiedUString<UTF8>& authorization, CopiedUString<UTF8>& proxyAuthorization,
                      CopiedUString<UTF8>& serverChallenge, CopiedUString<UTF8>& proxyChallenge,
                      CopiedUString<UTF8>& location, const UStringRef<UTF8>& proxyHost,
                      std::uint16_t proxyPort, ResolveHostAddressesOrderingMode ordering,
                      SharingPtr<SocketUnified> socket,
                      const ClientAuthenticationCredentials& credentials,
                      const DownloadTrust* trust = nullptr);

// The text of the file error (writing the answer to its file) that ended the calling thread's
// last exchange; empty when none did.
const std::string& RequestFileError();

// The worker's thread function; `params` points at an HttpRequestThreadParams.
void commonHttpRequestThread(void* params);
