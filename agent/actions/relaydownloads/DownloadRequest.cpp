// Download request bodies, answer bodies and the exchange with the relay.
#include "agent/actions/relaydownloads/DownloadRequest.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/ReadReader.h"

#include <string>

namespace {

constexpr int httpOk = 200;

// Collects the answer's lines: the version line first, then one response per non-empty line.
class ResponseLines final : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData text) override {
        line_.append(reinterpret_cast<const char*>(text.Start()), text.Size());
    }
    void ReceiveLineBreak(Range<std::uint64_t>) override { Take(); }
    void ReceiveEnd(std::uint64_t) override {
        if (!line_.empty() || !versionSeen_) Take();
    }
    using LineReceiver::Receive;

    std::vector<DownloadResponse> responses;

private:
    void Take() {
        if (!versionSeen_) {
            ReadVersion();
        } else if (!line_.empty()) {
            responses.push_back(TextToDownloadResponse(line_));
        }
        line_.clear();
    }
    void ReadVersion() {
        IntegerMaker version;
        std::uint32_t value = 0;
        StartReceiveAndEnd(version(value), ConstData(line_));
        if (!version.IsNumber()) throw NotADownloadResponse(StdToUTF8Ref(line_));
        versionSeen_ = true;
    }

    std::string line_;
    bool versionSeen_ = false;
};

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

void WriteDownloadRequest(const std::vector<DownloadRequestTarget>& targets,
                          DataReceiver& receiver) {
    LineFlattener flattener;
    LineReceiver& lines = flattener(LineFlattener::lf, receiver);
    std::uint64_t position = 0;
    const auto line = [&](const std::string& text) {
        lines.Receive(ConstData(text));
        position += text.size();
        lines.ReceiveLineBreak({position, position + 1});
        ++position;
    };
    lines.Start(0);
    line("0");
    for (const DownloadRequestTarget& target : targets)
        line(DownloadRequestTargetToText(target));
    lines.ReceiveEnd(position);
}

std::vector<DownloadResponse> ReadDownloadResponse(DataReader& reader) {
    ResponseLines lines;
    LineMaker maker(lines);
    ReadReader(reader, maker);
    return std::move(lines.responses);
}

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
