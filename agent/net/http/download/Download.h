// Download: one URL fetched into a file (or a file posted to it) through the request engine, its
// outcome as a TransportStatus. It adds the port-redirection tunnel (a process-wide rewrite of
// plain-HTTP URLs on one port to HTTPS on another), the CA bundle of download-action transfers,
// which travels with the request, and the texts of the engine's result codes.
#pragma once

#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/status/TransportStatus.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <memory>

class AuthenticationHandler;
class HeaderHandler;
struct DownloadTrust;

using DownloadProgress = bool (*)(const UStringRef<UTF8>& stage);

// The transfer itself.
class DownloadSock {
public:
    DownloadSock(const URL& url, const FileLocation& upload);
    explicit DownloadSock(const URL& url);

    // GET into `target` (POST of the upload file when there is one) with a 60-second socket
    // time-out; `bytes` and `flag` are not used on this path. `trust`, when given, is the
    // request's own download-action trust.
    TransportStatus DoDownload(const FileLocation& target, unsigned long long& bytes, bool flag,
                               HeaderHandler& headers, AuthenticationHandler& auth,
                               DownloadProgress progress, GetStopFunctor& stop,
                               const DownloadTrust* trust = nullptr);

    // The socket time-out of every later transfer, in microseconds (tests shorten it); 0 or
    // less goes back to 60 seconds.
    static void SetSocketTimeout(long long microseconds);

private:
    URL url_;
    FileLocation upload_;
};

class Download {
public:
    // Uploads post `upload` to the URL of `path`.
    Download(const URLPath& path, const FileLocation& upload);
    explicit Download(const URLPath& path);
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Both ports non-zero turn the tunnel on; anything else turns it off.
    static void SetPortRedirectionTunnel(unsigned long source, unsigned long destination);
    // The URL of `path`, moved through the tunnel when it is on.
    static void TransformURL(const URLPath& path, URL& out);

    TransportStatus DoDownload(const FileLocation& target, unsigned long long& bytes, bool flag,
                               HeaderHandler& headers, AuthenticationHandler& auth,
                               DownloadProgress progress, GetStopFunctor& stop);
    TransportStatus DoDownload(const FileLocation& target, unsigned long long& bytes, bool flag,
                               HeaderHandler& headers, AuthenticationHandler& auth,
                               DownloadProgress progress, bool (*stop)());

    const URL& Url() const { return url_; }

private:
    std::unique_ptr<DownloadSock> transfer_;
    URL url_;
};

// The status of the request engine's result `code` with the HTTP `status`, for `url`.
TransportStatus TransportStatusOfResult(int code, int status, const URL& url);

// "<name> (socket error <code>)" for a request-engine result code ("Unknown" for codes without a
// name).
AutoUString<UTF8> MakeSocketError(int code);
