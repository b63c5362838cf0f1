// The HTTP client transport moving 1 GiB over loopback: fetched with Download::DoDownload (the
// request engine, 4,096-byte blocks) and with the GET engine (HttpGet), and posted back, plain
// and over TLS, each beside curl on the same URL. The server is the benchmark's own: one thread
// per connection, a self-signed certificate made with the openssl command for TLS, bodies
// streamed from memory (a GET answers 1 GiB of a repeated pattern; a POST body is dropped).
#include "ToolComparison.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/http/get/HttpGet.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "foundation/core/textview/StdTextViews.h"

#include "TransportBenchServer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The benchmark's folder: the certificate and the 1 GiB upload file.
struct TransportFixture {
    // The members are initialized in the order of their declaration, so the folder exists before
    // the body derives the three paths from it.
    TransportFixture() : folder("zel-bench-transport") {
        certificate = folder.Path() + "/cert.pem";
        key = folder.Path() + "/key.pem";
        // With -nodes the key is written without a passphrase, so loading it needs no prompt. The
        // paths are quoted for the shell, and since stderr is discarded, the exit status is the
        // only sign of failure.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                                    "/CN=127.0.0.1 -keyout '" +
                                    key + "' -out '" + certificate + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl cannot make a certificate");
        upload = folder.Path() + "/upload";
        std::ofstream out(upload, std::ios::binary);
        std::vector<char> block(blockSize, 'u');
        // Writes 1,024 blocks of 1 MiB. The file comes out at exactly fileSize because fileSize is
        // a multiple of blockSize.
        for (std::uint64_t written = 0; written < fileSize; written += blockSize)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        // Writing to a connection that the peer has closed would otherwise end the whole process.
        // The server's plain sends suppress the signal themselves with MSG_NOSIGNAL, but SSL_write
        // has no such flag.
        signal(SIGPIPE, SIG_IGN);
    }
    benchtools::BenchFolder folder;
    std::string certificate, key, upload;
};

// The certificate and the upload file are made at the first call and shared by all later
// benchmarks. If the constructor throws, the next call tries again.
TransportFixture& Fixture() {
    static TransportFixture fixture;
    return fixture;
}

URLPath PathOf(const std::string& text) {
    return URLPath(StdToUTF8Ref(text));
}

// One Download of `url` into /dev/null (posting `upload` when it is not empty); fails the
// benchmark unless it succeeded.
bool Transfer(const std::string& url, const std::string& upload) {
    static const std::string target = "/dev/null";
    HeaderHandler handler(U8("bench_transport"));
    AuthenticationHandler auth;
    GetStopFunctor never;
    unsigned long long bytes = 0;
    // An empty `upload` selects the constructor with the URL alone, which fetches; otherwise the
    // second argument names the file to post.
    auto download = upload.empty() ? std::make_unique<Download>(PathOf(url))
                                   : std::make_unique<Download>(PathOf(url),
                                                                FileLocation(StdToUTF8Ref(upload)));
    const TransportStatus status = download->DoDownload(FileLocation(StdToUTF8Ref(target)), bytes,
                                                        false, handler, auth, nullptr, never);
    // Failure leaves as an exception carrying the status text, so the function never returns
    // false; the constant true only gives the comparison's callback a result.
    if (!status.GetSuccess())
        throw std::runtime_error("transfer failed: " + UTF8ToStd(status.GetText().Ref()));
    return true;
}

// The GET engine's handler of the benchmark: the body goes to /dev/null.
class NullFileHandler : public HttpHandlerBase {
public:
    explicit NullFileHandler(const std::string& url)
        : url_(StdToUTF8Ref(url)), descriptor_(open("/dev/null", O_WRONLY)) {}
    ~NullFileHandler() override { close(descriptor_); }
    URL GetURL() const override { return url_; }
    void ProcessRequestHeader(MessageReceiver&) override {}
    void ProcessResponseHeader(const UStringRef<UTF8>&) override {}
    void SetHttpStatus(unsigned long status) override { status_ = status; }
    void SetContentLength(unsigned long long) override {}
    void SetHeadersProcessed() override {}
    void ReceiveStart() override {}
    // Every piece costs a real write call, as it does for curl with -o /dev/null. A short write
    // counts as an error and is not continued.
    void Receive(ConstData bytes) override {
        if (write(descriptor_, bytes.begin(), bytes.Size()) != static_cast<ssize_t>(bytes.Size()))
            throw std::runtime_error("cannot write the body");
    }
    void ReceiveEnd() override {}
    void ProgressSetMessage(const UStringRef<UTF8>&) override {}
    void GetStop() override {}
    unsigned long Status() const { return status_; }

private:
    URL url_;
    int descriptor_;
    // Stays 0 until a status arrives, so the check for 200 after the transfer also catches a run
    // that never got a response.
    unsigned long status_ = 0;
};

bool GetEngineTransfer(const std::string& url) {
    NullFileHandler handler(url);
    AuthenticationHandler auth;
    HttpGet(handler, auth, TimeInterval(60 * 1000000LL), false);
    if (handler.Status() != 200) throw std::runtime_error("the GET engine's transfer failed");
    return true;
}

void RunGetEngine(benchmark::State& state, bool tls) {
    TransportFixture& fixture = Fixture();
    // The server lives for the whole comparison and stops at the end of this function. Its URL can
    // be asked for only after construction, because the port is settled there.
    TransportBenchServer server(fixture.certificate, fixture.key, tls);
    const std::string url = server.Url("/big");
    // With -k curl accepts the self-signed certificate, which it would otherwise refuse; -s keeps
    // its progress meter quiet.
    benchtools::CompareWithCommand(state, "curl", "curl -s -k -o /dev/null '" + url + "'",
                                   [&] { return GetEngineTransfer(url); });
}

void RunFetch(benchmark::State& state, bool tls) {
    TransportFixture& fixture = Fixture();
    TransportBenchServer server(fixture.certificate, fixture.key, tls);
    const std::string url = server.Url("/big");
    // The empty second argument makes Transfer fetch instead of post.
    benchtools::CompareWithCommand(state, "curl", "curl -s -k -o /dev/null '" + url + "'",
                                   [&] { return Transfer(url, ""); });
}

void RunPost(benchmark::State& state, bool tls) {
    TransportFixture& fixture = Fixture();
    TransportBenchServer server(fixture.certificate, fixture.key, tls);
    const std::string url = server.Url("/postfile.exe");
    // By itself -T would send a PUT, so -X POST changes the method while curl still streams the
    // file and announces its length, which the server needs to find the body's end. The empty
    // 'Expect:' header stops curl from asking for "100 Continue": this server never sends that
    // answer, and curl would wait for it before sending the body.
    benchtools::CompareWithCommand(state, "curl",
                                   "curl -s -k -o /dev/null -X POST -H 'Expect:' -T '" +
                                       fixture.upload + "' '" + url + "'",
                                   [&] { return Transfer(url, fixture.upload); });
}

void BM_FetchPlain(benchmark::State& state) {
    RunFetch(state, false);
}
void BM_FetchTls(benchmark::State& state) {
    RunFetch(state, true);
}
void BM_PostPlain(benchmark::State& state) {
    RunPost(state, false);
}
void BM_PostTls(benchmark::State& state) {
    RunPost(state, true);
}

void BM_GetEnginePlain(benchmark::State& state) {
    RunGetEngine(state, false);
}
void BM_GetEngineTls(benchmark::State& state) {
    RunGetEngine(state, true);
}

// A fixed count of three keeps the library from repeating gigabyte transfers until its minimum
// time is reached.
BENCHMARK(BM_FetchPlain)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_FetchTls)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_GetEnginePlain)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_GetEngineTls)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_PostPlain)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_PostTls)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
