// One exchange of the request engine: the caller's side (start the worker, wait for it, give up
// on a stall or a stop) and the worker's side (resolve, connect, TLS, send, read the answer).
//
// What the worker touches lives as long as the worker needs it: the worker record carries its own
// copies of the files, texts and the socket share, and the caller's header handler and stop check
// are reached through a link that the caller closes when it stops waiting, so a worker that runs
// on after its caller returned writes only into what it owns.
#include "agent/net/http/engine/RequestEngine.h"

#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/HttpRequestInfoShared.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/http/request/RequestText.h"
#include "agent/net/http/response/ResponseReading.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "agent/net/sockets/SocketUnified.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/HostAddressResolver.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/threads/PortableThread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

std::atomic<long long> thePollInterval{100};
std::atomic<int> theRunningWorkers{0};
// How long the process's exit waits for request threads that are still working (their owners
// gave them up; their sockets are shut, so their work ends soon): the crypto library's clean-up
// at exit must not pull its state from under them.
constexpr std::chrono::seconds cRequestWorkersExitWait{20};

constexpr SocketUnified::SocketCloseBehavior closeForGood{-2300};
constexpr SocketUnified::SocketCloseBehavior closeToReopen{0};

// The worker leaves a failing step with this; the thread function catches it.
struct BailOnPostThread {};

// RequestFileError's text: each calling thread has its own last exchange.
thread_local std::string theLastFileError;

// The caller's header handler and stop check, reachable while the caller still waits. The
// answer's outputs travel back through it too.
struct CallerLink {
    std::mutex lock;
    HeaderHandler* handler = nullptr;
    GetStopFunctor* stop = nullptr;
    CopiedUString<UTF8> serverChallenge, proxyChallenge, location;
    // The text of the file error that ended the exchange; empty when none did.
    std::string fileError;

    // The caller stops waiting: nothing of it is touched from now on.
    void Close() {
        std::lock_guard guard(lock);
        handler = nullptr;
        stop = nullptr;
    }
};

// The handler the worker talks to: it forwards to the caller's handler while the caller waits.
class LinkedHeaderHandler final : public HeaderHandler {
public:
    explicit LinkedHeaderHandler(const std::shared_ptr<CallerLink>& link, HeaderHandler& caller)
        : HeaderHandler(caller.applicationName.Ref()), link_(link) {
        downloadAction = caller.downloadAction;
    }
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override {
        std::lock_guard guard(link_->lock);
        if (!link_->handler) return;
        link_->handler->ProcessResponseHeader(head);
        sendBackChannel = link_->handler->sendBackChannel;
    }
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override {
        std::lock_guard guard(link_->lock);
        if (link_->handler) link_->handler->ProcessRequestHeader(headers);
    }
    void AddSocketAddress(CopiedUString<UTF8>& headers, int socket) override {
        std::lock_guard guard(link_->lock);
        if (link_->handler) link_->handler->AddSocketAddress(headers, socket);
    }
    void KeepTlsSession(std::unique_ptr<TlsConnection>& session) override {
        std::lock_guard guard(link_->lock);
        if (link_->handler) link_->handler->KeepTlsSession(session);
    }

private:
    std::shared_ptr<CallerLink> link_;
};

// The stop check the worker asks: a caller that has gone counts as a stop.
class LinkedStop final : public GetStopFunctor {
public:
    explicit LinkedStop(const std::shared_ptr<CallerLink>& link) : link_(link) {}
    bool GetStop() override {
        std::lock_guard guard(link_->lock);
        return !link_->stop || link_->stop->GetStop();
    }

private:
    std::shared_ptr<CallerLink> link_;
};

// The worker record with everything it points at.
struct ExchangeWorker : HttpRequestInfoWorker {
    ExchangeWorker(const std::shared_ptr<CallerLink>& callerLink, HeaderHandler& caller)
        : link(callerLink), linkedHandler(callerLink, caller), linkedStop(callerLink) {}

    std::shared_ptr<CallerLink> link;
    LinkedHeaderHandler linkedHandler;
    LinkedStop linkedStop;
    FileLocation uploadCopy, downloadCopy;
    CopiedUString<UTF8> authorizationCopy, proxyAuthorizationCopy;
    CopiedUString<UTF8> serverChallengeOut, proxyChallengeOut, locationOut;
    SharingPtr<SocketUnified> socket;
    std::optional<DownloadTrust> trust;
    std::unique_ptr<TlsClientSession> tls;
    bool keepAlive = false;
};

bool Locked(HttpRequestInfoShared& shared, bool HttpRequestInfoShared::*flag) {
    const auto token = shared.lock.GetToken();
    return shared.*flag;
}

void SetLocked(HttpRequestInfoShared& shared, bool HttpRequestInfoShared::*flag, bool value) {
    const auto token = shared.lock.GetToken();
    shared.*flag = value;
}

[[noreturn]] void Bail(ExchangeWorker& worker, int result) {
    worker.result = result;
    throw BailOnPostThread{};
}

// A failure code, or -100 when the failure came from a stop.
[[noreturn]] void BailUnlessStopped(ExchangeWorker& worker, int result) {
    Bail(worker, worker.linkedStop.GetStop() ? RequestStopped : result);
}

void Progress(ExchangeWorker& worker, const char* stage) {
    if (worker.progress && !worker.progress(EncodingCast<UStringRef<UTF8>>(stage)))
        Bail(worker, RequestStopped);
}

bool SendTheBytes(unsigned long length, SocketReaderWriter& readerWriter, bool useTLS, int socket,
                  const char* data) {
    int emptyWrites = 0;
    unsigned long remaining = length;
    while (remaining > 0) {
        const int count = readerWriter.Write(useTLS, socket, data, remaining);
        if (count < 0 || static_cast<unsigned long>(count) > remaining) return false;
        if (count == 0) {
            if (++emptyWrites > 10) return false;
            continue;
        }
        data += count;
        remaining -= static_cast<unsigned long>(count);
        if (remaining > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool IsLocalTarget(const UStringRef<UTF8>& host) {
    return SocketHelpers::IsLocalAddress(host);
}

// The resolver's next family; a name that cannot be looked up (not valid in the local encoding,
// say) yields no family.
int NextFamily(HostAddressResolver& resolver, SocketIPAddressList*& list) {
    try {
        return resolver.GetAddressesForIPAddressFamily(list, true);
    } catch (const DebuggableException&) {
        list = nullptr;
        return 0;
    }
}

// Resolves and connects (worker steps 4 to 8).
void ConnectTarget(ExchangeWorker& worker, HttpRequestInfoShared& shared, bool& proxyUsed) {
    proxyUsed = !worker.proxyHost.Ref().IsEmpty() && !IsLocalTarget(worker.host.Ref());
    const UStringRef<UTF8> target = proxyUsed ? worker.proxyHost.Ref() : worker.host.Ref();
    const std::uint16_t targetPort = proxyUsed ? worker.proxyPort : worker.port;
    if (target.IsEmpty()) Bail(worker, RequestNoAddress);
    SetLocked(shared, &HttpRequestInfoShared::started, true);
    HostAddressResolver resolver(target, targetPort, worker.addressOrdering,
                                 worker.socket->UsesCombinedStack(), 0, 6, 2);
    SocketIPAddressList* list = nullptr;
    int family = NextFamily(resolver, list);
    SetLocked(shared, &HttpRequestInfoShared::lookupDone, true);
    shared.Signal();
    while (!Locked(shared, &HttpRequestInfoShared::proceed)) {
        if (Locked(shared, &HttpRequestInfoShared::stopRequested)) Bail(worker, RequestStopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (worker.socket->IsConnected() && worker.socket->Descriptor() >= 0) return;
    bool tried = false;
    for (; family != 0 && list && !list->IsEmpty(); family = NextFamily(resolver, list)) {
        if (family != AF_INET && family != AF_INET6) continue;
        Progress(worker, "Connecting to server");
        tried = true;
        worker.socket->ReopenSocketWithNewFamily(static_cast<std::uint16_t>(family));
        if (worker.socket->ConnectSocket(*list->FirstNode())) return;
    }
    SetLocked(shared, &HttpRequestInfoShared::lookupDone, false);
    BailUnlessStopped(worker, tried ? RequestConnectFailed : RequestNoAddress);
}

// The worker's steps after the connection is made (9 to 14).
void Exchange(ExchangeWorker& worker, HttpRequestInfoShared& shared, bool proxyUsed,
              std::uint64_t contentLength, FileReadingPath* upload) {
    SocketReaderWriter readerWriter;
    SocketUnified::OwnerCall call(*worker.socket);
    const int socket = call.Descriptor();
    if (worker.useTLS) {
        const int handshake = worker.tls->Connect(socket);
        if (handshake != 0) Bail(worker, handshake);
        readerWriter.SetTlsConnection(worker.tls.get());
    }
    // TLS through a proxy runs inside the CONNECT tunnel: the request goes to the server itself,
    // in origin form and without the proxy's fields (its credentials are the proxy's alone).
    const bool inTunnel = proxyUsed && worker.useTLS && !worker.connectRequest;
    const UStringRef<UTF8> proxyAuthorization =
        inTunnel ? UStringRef<UTF8>() : worker.proxyAuthorization->Ref();
    CopiedUString<UTF8> text(
        prepareRequestCommand(worker.method, worker.host.Ref(), worker.port, worker.path.Path(),
                              worker.useTLS, proxyUsed && !inTunnel, worker.connectRequest,
                              worker.authorization->Ref(), proxyAuthorization, contentLength)
            .Ref());
    worker.headerHandler->ProcessRequestHeader(text);
    worker.headerHandler->AddSocketAddress(text, socket);
    text += U8("\r\n");
    Progress(worker, "Sending request");
    if (!SendTheBytes(text.Ref().SizeInUnits(), readerWriter, worker.useTLS, socket,
                      reinterpret_cast<const char*>(text.Ref().begin())))
        BailUnlessStopped(worker, RequestSendFailed);
    ++shared.progressCount;
    if (upload) {
        char block[4096];
        for (std::uint64_t offset = 0; offset < contentLength;) {
            const ssize_t count =
                pread(upload->Descriptor(), block, sizeof block, static_cast<off_t>(offset));
            if (count <= 0) BailUnlessStopped(worker, RequestUploadFileUnreadable);
            Progress(worker, "Sending data");
            if (!SendTheBytes(static_cast<unsigned long>(count), readerWriter, worker.useTLS,
                              socket, block))
                BailUnlessStopped(worker, RequestSendFailed);
            ++shared.progressCount;
            offset += static_cast<std::uint64_t>(count);
        }
    }
    Progress(worker, "Waiting for response");
    if (worker.result != 0) return;
    std::optional<FileWritingPath> path;
    std::optional<FileWriter> writer;
    std::optional<FileDataReceiver> body;
    if (!worker.downloadFile->IsEmpty()) {
        try {
            path.emplace(*worker.downloadFile, FileWritingPath::OpenNewFileOrAsNewFile());
        } catch (const DebuggableException&) {
            Bail(worker, RequestUploadFileUnreadable);
        }
        writer.emplace(*path, 0);
        body.emplace(*writer);
    }
    worker.serverChallengeOut = CopiedUString<UTF8>();
    worker.proxyChallengeOut = CopiedUString<UTF8>();
    worker.locationOut = CopiedUString<UTF8>();
    worker.keepAlive =
        ReadAnswer(worker, readerWriter, socket, body ? &*body : nullptr, &shared.progressCount);
}

void RunWorker(ExchangeWorker& worker, HttpRequestInfoShared& shared) {
    worker.headerLineCount = 0;
    std::optional<FileReadingPath> upload;
    std::uint64_t contentLength = 0;
    if (worker.method != GET && !worker.uploadFile->IsEmpty()) {
        UnixPlatform::UnixFileInfo info;
        info.Set(*worker.uploadFile);
        if (info.State() == UnixPlatform::UnixFileInfo::noStatus ||
            info.State() == UnixPlatform::UnixFileInfo::danglingLink)
            Bail(worker, RequestUploadFileMissing);
        try {
            upload.emplace(*worker.uploadFile, false);
            contentLength = upload->Length();
        } catch (const DebuggableException&) {
            Bail(worker, RequestUploadFileUnreadable);
        }
    }
    if (worker.useTLS) {
        TlsExchange exchange;
        exchange.engine = HttpsEngine::RequestEngine;
        exchange.credentials = &worker.clientCredentials;
        exchange.downloadAction = worker.linkedHandler.downloadAction;
        exchange.requireTls12 = worker.requireTLS12;
        exchange.forcedHttps = worker.httpsForced;
        exchange.proxyConnect = worker.connectRequest;
        exchange.hostName = UTF8ToStd(worker.host.Ref());
        exchange.downloadTrust = worker.trust;
        exchange.stopRequested = [&worker] { return worker.linkedStop.GetStop(); };
        worker.tls = std::make_unique<TlsClientSession>(std::move(exchange));
        const int prepared = worker.tls->Prepare();
        if (prepared != 0) Bail(worker, prepared);
    }
    bool proxyUsed = false;
    ConnectTarget(worker, shared, proxyUsed);
    Exchange(worker, shared, proxyUsed, contentLength, upload ? &*upload : nullptr);
}

} // namespace

void SetRequestPollInterval(std::chrono::milliseconds interval) {
    thePollInterval.store(interval.count());
}

int RunningRequestWorkers() {
    return theRunningWorkers.load();
}

bool WaitForRequestWorkers(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (RunningRequestWorkers() > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

namespace {

// Makes the process's exit wait for request threads that still work, once.
void WaitForRequestWorkersAtExit() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The TLS library registers its own clean-up at exit when it is first set up; the wait,
        // registered after it, runs before it.
        TlsLibrary::Initialise();
        std::atexit([] { WaitForRequestWorkers(cRequestWorkersExitWait); });
    });
}

} // namespace

void SleepAndProcessMessages() {
    std::this_thread::sleep_for(std::chrono::milliseconds(thePollInterval.load()));
}

namespace {

// One polling pass of the waiting caller: the poll interval, or less once the worker signals
// that it has finished (or, with `orLookup`, that its lookup is done).
void AwaitWorkerPass(HttpRequestInfoShared& shared, bool orLookup) {
    std::unique_lock<std::mutex> lock(shared.signalMutex);
    shared.changed.wait_for(lock, std::chrono::milliseconds(thePollInterval.load()), [&] {
        return Locked(shared, &HttpRequestInfoShared::finished) ||
               (orLookup && Locked(shared, &HttpRequestInfoShared::lookupDone));
    });
}

} // namespace

void commonHttpRequestThread(void* argument) {
    // A peer that resets the connection must not end the process through a write to it (the
    // TLS layer's closing message, a request body): this thread takes no SIGPIPE, and one that
    // is raised stays pending until the thread ends.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    auto* params = static_cast<HttpRequestThreadParams*>(argument);
    std::unique_ptr<ExchangeWorker> worker(static_cast<ExchangeWorker*>(params->worker));
    SharingPtr<HttpRequestInfoShared> shared = params->shared;
    std::string fileError;
    try {
        RunWorker(*worker, *shared);
    } catch (const BailOnPostThread&) {
    } catch (const FileIOError& error) {
        // The answer could not be written (a full disk): the caller learns why.
        worker->result = RequestThreadException;
        fileError = UTF8ToStd(error.uwhat());
    } catch (...) {
        // Whatever escaped the exchange ends it, not the process.
        worker->result = RequestThreadException;
    }
    if (worker->tls && worker->result == 0 && worker->status == 200) {
        std::unique_ptr<TlsConnection> session = std::move(worker->tls);
        worker->linkedHandler.KeepTlsSession(session);
    }
    worker->tls.reset();
    {
        std::lock_guard guard(worker->link->lock);
        worker->link->serverChallenge = worker->serverChallengeOut;
        worker->link->proxyChallenge = worker->proxyChallengeOut;
        worker->link->location = worker->locationOut;
        worker->link->fileError = fileError;
    }
    {
        const auto token = shared->lock.GetToken();
        shared->keepConnection = worker->keepAlive;
        shared->result = worker->result;
        shared->status = worker->status;
        shared->finished = true;
    }
    shared->Signal();
    worker.reset();
    shared.Reset();
    // The thread may outlive the process's exit wait (its owner gave it up): what it holds of
    // the crypto library goes now, not at the thread's end.
    FreeCryptoThreadState();
    --theRunningWorkers;
}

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
                      const DownloadTrust* trust) {
    theLastFileError.clear();
    auto link = std::make_shared<CallerLink>();
    link->handler = &handler;
    link->stop = &stop;
    auto worker = std::make_unique<ExchangeWorker>(link, handler);
    worker->method = method;
    worker->host = host;
    worker->port = port;
    worker->path = CopiedURLPath(path);
    worker->uploadCopy = upload;
    worker->downloadCopy = download;
    worker->uploadFile = &worker->uploadCopy;
    worker->downloadFile = &worker->downloadCopy;
    worker->headerHandler = &worker->linkedHandler;
    worker->useTLS = useTLS;
    worker->httpsForced = httpsForced;
    worker->requireTLS12 = requireTLS12;
    worker->connectRequest = connect;
    worker->progress = progress;
    worker->stopCheck = &worker->linkedStop;
    worker->authorizationCopy = authorization.Ref();
    worker->proxyAuthorizationCopy = proxyAuthorization.Ref();
    worker->authorization = &worker->authorizationCopy;
    worker->proxyAuthorization = &worker->proxyAuthorizationCopy;
    worker->serverChallenge = &worker->serverChallengeOut;
    worker->proxyChallenge = &worker->proxyChallengeOut;
    worker->location = &worker->locationOut;
    worker->proxyHost = proxyHost;
    worker->proxyPort = proxyPort;
    worker->addressOrdering = ordering;
    worker->clientCredentials = credentials;
    worker->socket = socket;
    if (trust) worker->trust = *trust;
    const SharingPtr<HttpRequestInfoShared> shared = Create<HttpRequestInfoShared>(socket);

    if (progress && !progress(U8("Looking up server"))) return RequestStopped;
    HttpRequestThreadParams params;
    params.worker = worker.get();
    params.shared = shared;
    WaitForRequestWorkersAtExit();
    ++theRunningWorkers;
    PortableThread* thread = PortableThread::CreatePortableThread(commonHttpRequestThread, &params);
    if (!thread) {
        --theRunningWorkers;
        socket->ShutdownSocket(closeForGood, true);
        return RequestThreadStartFailed;
    }
    worker.release(); // the worker owns its record from here on
    const auto giveUp = [&](int result) {
        link->Close();
        thread->Abandon();
        return result;
    };
    while (!Locked(*shared, &HttpRequestInfoShared::started)) {
        if (thread->IsComplete() && !Locked(*shared, &HttpRequestInfoShared::started)) {
            if (Locked(*shared, &HttpRequestInfoShared::finished)) break;
            socket->ShutdownSocket(closeForGood, true);
            return giveUp(RequestWorkerEndedEarly);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (;;) {
        if (stop()) {
            SetLocked(*shared, &HttpRequestInfoShared::stopRequested, true);
            socket->ShutdownSocket(closeForGood, true);
            return giveUp(RequestStopped);
        }
        if (Locked(*shared, &HttpRequestInfoShared::finished) ||
            Locked(*shared, &HttpRequestInfoShared::lookupDone))
            break;
        AwaitWorkerPass(*shared, true);
    }
    SetLocked(*shared, &HttpRequestInfoShared::proceed, true);
    const long long seconds = socket->Timeout().Microseconds() / 1000000;
    const long long stallLimit = (seconds + 30) * 10;
    const long long graceLimit = stallLimit + 3000;
    long long passes = 0;
    bool aborted = false;
    int lastProgress = shared->progressCount.load();
    for (;;) {
        if (stop() && socket->Descriptor() >= 0 && !aborted) {
            aborted = true;
            socket->ShutdownSocket(closeForGood, true);
        }
        if (thread->IsComplete() || Locked(*shared, &HttpRequestInfoShared::finished)) break;
        AwaitWorkerPass(*shared, false);
        if (!aborted && seconds > 0) {
            const int now = shared->progressCount.load();
            if (now != lastProgress) {
                lastProgress = now;
                passes = 0;
            } else if (++passes >= stallLimit) {
                aborted = true;
                socket->ShutdownSocket(closeForGood, true);
            }
        }
        if (aborted && ++passes >= graceLimit) return giveUp(RequestWorkerDidNotEnd);
    }
    // The worker has set its results (finished) before its thread completes.
    while (!Locked(*shared, &HttpRequestInfoShared::finished))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (aborted) return giveUp(stop() ? RequestStopped : RequestStalled);
    int result, answerStatus;
    bool keep;
    {
        const auto token = shared->lock.GetToken();
        result = shared->result;
        answerStatus = shared->status;
        keep = shared->keepConnection;
    }
    if (socket->Descriptor() >= 0 && !(result == 0 && (answerStatus == 200 || keep)))
        socket->ShutdownSocket(closeToReopen, false);
    {
        std::lock_guard guard(link->lock);
        serverChallenge = link->serverChallenge.Ref();
        proxyChallenge = link->proxyChallenge.Ref();
        location = link->location.Ref();
        theLastFileError = link->fileError;
    }
    *status = answerStatus;
    return giveUp(result);
}

const std::string& RequestFileError() {
    return theLastFileError;
}
