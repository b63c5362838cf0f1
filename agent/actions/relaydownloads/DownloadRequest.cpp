// The download request exchange with the relay.
#include "agent/actions/relaydownloads/DownloadRequest.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"

#include <string>

namespace {

constexpr int httpOk = 200;

void WriteRequestFile(const std::vector<DownloadRequestTarget>& targets,
                      const FileLocation& location) {
    FileWritingPath path(location, FileWritingPath::OpenNewFileOrAsNewFile());
    FileWriter writer(path, 0);
    FileDataReceiver sink(writer);
    WriteDownloadRequest(targets, sink);
    path.Close();
}

std::vector<DownloadResponse> ReadResponseFile(const FileLocation& location) {
    const UnixPlatform::FileReadingPath path(location, false);
    FileReader reader(path, 0);
    return ReadDownloadResponse(reader);
}

} // namespace

bool InterruptorStopFunctor::GetStop() {
    try {
        interruptor_.ThrowOnStopRequest();
        return false;
    } catch (const StopRequest&) {
        return true;
    }
}

std::vector<DownloadResponse> UpstreamDownloadRequest(
    const std::vector<DownloadRequestTarget>& targets, const FileLocation& requestFile,
    const FileLocation& responseFile, const Interruptor& interruptor, const URL& url,
    TimeInterval timeout, const UStringRef<UTF8>& proxyUser, const UStringRef<UTF8>& proxyPassword,
    const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& proxyServer,
    std::uint16_t proxyPort, bool encryptedProxyCredentialsInUse, bool requireTLS12,
    ResolveHostAddressesOrderingMode ordering, const ClientAuthenticationCredentials& credentials) {
    WriteRequestFile(targets, requestFile);
    AuthenticationHandler auth(proxyUser, proxyPassword, proxyDomain, {}, {}, proxyServer,
                               proxyPort, encryptedProxyCredentialsInUse, requireTLS12, ordering);
    auth.ClientCredentials() = credentials;
    InterruptorStopFunctor stop(interruptor);
    CopiedUString<UTF8> captured;
    int status = 0;
    const int result = PostHttp(url, requestFile, responseFile, UStringRef<UTF8>(), captured,
                                &status, timeout, stop, auth);
    interruptor.ThrowOnStopRequest();
    if (result != 0 || status != httpOk) return {};
    return ReadResponseFile(responseFile);
}
