// The download objects: the tunnel rewrite, the download-action trust of one request, the
// transfer and the translation of its result.
#include "agent/net/http/download/Download.h"

#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/http/tls/DownloadCaBundle.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/net/relayio/TransformURLForTunnel.h"
#include "files/operations/TemporaryFileLocation.h"
#include "foundation/core/textview/StdTextViews.h"

#include <atomic>
#include <string>

namespace {

std::atomic<bool> theTunnelOn{false};
std::atomic<unsigned long> theTunnelSource{0};
std::atomic<unsigned long> theTunnelDestination{0};

const char* SocketErrorName(int code) {
    switch (code) {
    case -1:
        return "SOCKET START";
    case -2:
        return "PROTOCOL";
    case -3:
        return "MEMORY";
    case -4:
        return "NOFILE";
    case -5:
        return "FILE OPEN";
    case -6:
        return "BAD SERVERNAME";
    case -7:
        return "SOCKET CREATE";
    case -8:
        return "SOCKET CONNECT";
    case -9:
        return "SOCKET SEND";
    case -10:
        return "SOCKET RECEIVE";
    case -11:
        return "SSL1";
    case -12:
        return "SSL2";
    case -13:
        return "SSL3";
    case -14:
        return "SSL Unsupported";
    case -20:
        return "BAD URL";
    case -21:
        return "PROXY CONNECT";
    case -22:
        return "TOO MANY REDIRECTS";
    case -23:
        return "THREAD STARTUP";
    case -24:
        return "THREAD EXCEPTION";
    case -25:
        return "THREAD STARTUP2";
    case -26:
        return "THREAD STARTUP3";
    case -27:
        return "SOCKET HANG";
    case -28:
        return "SOCKET TIMEOUT";
    case -29:
        return "CHUNKED TRANSFER USED";
    case -100:
        return "CANCEL";
    case -101:
        return "ERROR";
    default:
        return "Unknown";
    }
}

bool IsTransportFailure(int code) {
    switch (code) {
    case -101:
    case -21:
    case -13:
    case -12:
    case -11:
    case -10:
    case -9:
    case -8:
    case -7:
    case -6:
    case -5:
    case -4:
    case -3:
    case -1:
        return true;
    default:
        return false;
    }
}

TransportStatus WithText(TransportStatus::TransportStatusCode code, const std::string& text) {
    return TransportStatus(code, StdToUTF8Ref(text));
}

} // namespace

TransportStatus TransportStatusOfResult(int code, int status, const URL& url) {
    const std::string urlText = UTF8ToStd(url.UText());
    switch (code) {
    case RequestCompleted:
        if (status == 200) return TransportStatus(TransportStatus::StatusSuccess, url.UText());
        return TransportStatus(
            TransportStatus::StatusGeneralTransportFailure, static_cast<unsigned long>(status),
            StdToUTF8Ref("'" + urlText + "' http failure code " + std::to_string(status)));
    case RequestStopped:
        return TransportStatus::UserCanceled();
    case RequestStalled:
        return WithText(TransportStatus::StatusGeneralTransportFailure, "socket timeout error");
    case RequestWorkerDidNotEnd:
        return TransportStatus(TransportStatus::StatusSocketHung);
    case RequestTooManyRedirects:
        return WithText(TransportStatus::StatusInvalidURL, "too many redirects");
    case RequestEmptyURL:
        return WithText(TransportStatus::StatusInvalidURL, "missing url");
    case RequestTlsProtocolFailed:
        return TransportStatus(TransportStatus::StatusSSLProtocolNotSupported);
    case RequestBadScheme:
        return TransportStatus(TransportStatus::StatusInvalidURL, url.UText());
    default:
        break;
    }
    const AutoUString<UTF8> text = MakeSocketError(code);
    return TransportStatus(IsTransportFailure(code) ? TransportStatus::StatusGeneralTransportFailure
                                                    : TransportStatus::StatusOtherError,
                           text.Ref());
}

namespace {

constexpr long long defaultTransferTimeout = 60 * 1000000LL;
std::atomic<long long> transferTimeout{defaultTransferTimeout};

} // namespace

void DownloadSock::SetSocketTimeout(long long microseconds) {
    transferTimeout = microseconds > 0 ? microseconds : defaultTransferTimeout;
}

AutoUString<UTF8> MakeSocketError(int code) {
    const std::string text =
        std::string(SocketErrorName(code)) + " (socket error " + std::to_string(code) + ")";
    return MakeUString(StdToUTF8Ref(text));
}

DownloadSock::DownloadSock(const URL& url, const FileLocation& upload)
    : url_(url), upload_(upload) {}

DownloadSock::DownloadSock(const URL& url) : url_(url) {}

TransportStatus DownloadSock::DoDownload(const FileLocation& target, unsigned long long&, bool,
                                         HeaderHandler& headers, AuthenticationHandler& auth,
                                         DownloadProgress progress, GetStopFunctor& stop,
                                         const DownloadTrust* trust) {
    const TimeInterval timeout(transferTimeout.load());
    int status = 0;
    const int code = upload_.IsEmpty()
                         ? GetHttpWithProgress(url_, auth, target, headers, &status, timeout,
                                               progress, stop, trust)
                         : PostHttpWithProgress(url_, auth, upload_, target, headers, &status,
                                                timeout, progress, stop, trust);
    TransportStatus result = TransportStatusOfResult(code, status, url_);
    // A file error of the answer's file is told with its own text.
    if (!result.GetSuccess() && !RequestFileError().empty())
        result = TransportStatus(result.Code(),
                                 StdToUTF8Ref(UTF8ToStd(result.TransportStatusHelperText()) + ": " +
                                              RequestFileError()));
    return result;
}

Download::Download(const URLPath& path, const FileLocation& upload) {
    TransformURL(path, url_);
    transfer_ = std::make_unique<DownloadSock>(url_, upload);
}

Download::Download(const URLPath& path) {
    TransformURL(path, url_);
    transfer_ = std::make_unique<DownloadSock>(url_);
}

Download::~Download() = default;

void Download::SetPortRedirectionTunnel(unsigned long source, unsigned long destination) {
    const bool on = source != 0 && destination != 0;
    theTunnelSource = on ? source : 0;
    theTunnelDestination = on ? destination : 0;
    theTunnelOn = on;
}

void Download::TransformURL(const URLPath& path, URL& out) {
    out = path.URL();
    if (theTunnelOn.load())
        out = TransformURLForTunnel(out, theTunnelSource.load(), theTunnelDestination.load());
}

TransportStatus Download::DoDownload(const FileLocation& target, unsigned long long& bytes,
                                     bool flag, HeaderHandler& headers, AuthenticationHandler& auth,
                                     DownloadProgress progress, GetStopFunctor& stop) {
    // The bundle is this request's own: it lives in a file of this call and goes with the
    // request, never through the process-wide settings another transfer may change meanwhile.
    const TemporaryFileLocation bundle;
    std::optional<DownloadTrust> trust;
    if (headers.downloadAction) {
        trust.emplace();
        const DownloadCaSettings settings = ReadDownloadCaSettings();
        trust->allowUntrustedSites = settings.untrustedSitesAllowed;
        if (!trust->allowUntrustedSites) trust->bundle = GetCaCertPath(bundle.location, settings);
    }
    if (!transfer_) return TransportStatus(TransportStatus::StatusInvalidURL, url_.UText());
    TransportStatus status = transfer_->DoDownload(target, bytes, flag, headers, auth, progress,
                                                   stop, trust ? &*trust : nullptr);
    status.SetTransformedUrl(url_);
    return status;
}

TransportStatus Download::DoDownload(const FileLocation& target, unsigned long long& bytes,
                                     bool flag, HeaderHandler& headers, AuthenticationHandler& auth,
                                     DownloadProgress progress, bool (*stop)()) {
    GetStopAdapter adapter(stop);
    return DoDownload(target, bytes, flag, headers, auth, progress, adapter);
}
