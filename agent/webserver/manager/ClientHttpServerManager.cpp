// The HTTPS server's worker: its one instance, the configuration it builds servers from, the
// credential files and the chain file, and the step that runs one server.
#include "agent/webserver/manager/ClientHttpServerManager.h"

#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/webserver/client/ClientHttpServer.h"
#include "agent/webserver/config/HTTPServerConfigurationLoader.h"
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/core/HTTPPlugInRegistry.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

namespace {

std::mutex instanceLock;
ClientHttpServerManager* instance = nullptr;

std::mutex probeLock;
ClientHttpServerManager::PowerSaveProbe& Probe() {
    static auto* probe = new ClientHttpServerManager::PowerSaveProbe;
    return *probe;
}

std::string PathOf(const FileLocation& location) {
    return std::string(location.LibPath().begin());
}

bool IsPresent(const FileLocation& location) {
    struct stat status {};
    return !location.IsEmpty() && ::stat(PathOf(location).c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// Replaces the file whole: a unique file beside it, flushed, renamed over it.
void ReplaceFile(const std::string& path, const std::string& bytes) {
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw ExceptionPL("Unable to create the certificate chain file " + path);
    bool written = ::fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = wrote > 0;
        if (written) done += std::size_t(wrote);
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(pattern.c_str(), path.c_str()) != 0) {
        ::unlink(pattern.c_str());
        throw ExceptionPL("Unable to write the certificate chain file " + path);
    }
}

// The agent's handled signals go to its other threads, never to a server in the middle of a
// socket call; a write to a peer that left gives EPIPE here.
void BlockHandledSignalsOnThisThread() {
    thread_local bool blocked = false;
    if (blocked) return;
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGALRM, SIGCHLD, SIGPIPE})
        sigaddset(&signals, signal);
    blocked = ::pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
}

} // namespace

ClientHttpServerManager::ClientHttpServerManager(bool localServices, bool startPaused,
                                                 WorkerSleep& sleep)
    : BackgroundWorker(startPaused, sleep), m_logger(HTTPServerLogger::s_logger),
      m_localServicesPresent(localServices) {
    m_configuration.SetDefaults();
}

std::unique_ptr<ClientHttpServerManager>
ClientHttpServerManager::Init(bool localServices, bool startPaused, WorkerSleep& sleep) {
    std::unique_ptr<ClientHttpServerManager> manager;
    {
        const std::lock_guard<std::mutex> hold(instanceLock);
        if (instance != nullptr) throw ClientHttpServerManagerExists();
        manager.reset(new ClientHttpServerManager(localServices, startPaused, sleep));
        instance = manager.get();
    }
    manager->Launch();
    return manager;
}

bool ClientHttpServerManager::IsInitialized() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    return instance != nullptr;
}

ClientHttpServerManager& ClientHttpServerManager::The() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    if (instance == nullptr) throw ExceptionPL("ClientHttpServerManager not initialized yet");
    return *instance;
}

ClientHttpServerManager::~ClientHttpServerManager() {
    Shutdown(30);
    const std::lock_guard<std::mutex> hold(instanceLock);
    if (instance == this) instance = nullptr;
}

void ClientHttpServerManager::Critical(const UStringRef<UTF8>& text) const {
    if (m_logger) m_logger->Critical(text);
}

void ClientHttpServerManager::Debug(const UStringRef<UTF8>& text) const {
    if (m_logger) m_logger->Debug(text);
}

void ClientHttpServerManager::RefreshHttpServerConfiguration(std::uint32_t listenPort,
                                                             const FileLocation& peerCache,
                                                             const FileLocation& keyStorage) {
    ClientHTTPServerConfigurationLoader(U8("ZELClient")).Load(m_configuration);
    m_configuration.port = listenPort;
    m_configuration.documentRoot = peerCache;
    m_configuration.certificateFile = keyStorage.Child(U8("__ClientCertificate.crt"));
    m_configuration.privateKeyFile = keyStorage.Child(U8("__ClientKey.pvk"));
    m_clientCALocation = keyStorage.Child(U8("__ClientCACertificate.crt"));
    m_certificateChainLocation = keyStorage.Child(U8("__ClientCertificateChain.crt"));
}

void ClientHttpServerManager::SetMastheadLocation(const FileLocation& location) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_mastheadLocation = location;
}

FileLocation ClientHttpServerManager::GetMastheadLocation() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_mastheadLocation;
}

bool ClientHttpServerManager::ShouldStartHttpServer() const {
    if (!m_configuration.enabled || m_localServicesPresent) return false;
    if (!IsPresent(m_configuration.certificateFile)) {
        Debug(U8("ClientHttpServerManager: could not start because the certificate is missing"));
        return false;
    }
    if (!IsPresent(m_clientCALocation)) {
        Debug(U8("ClientHttpServerManager: could not start because client CA is missing"));
        return false;
    }
    if (!IsPresent(m_configuration.privateKeyFile)) {
        Debug(U8("ClientHttpServerManager: could not start because the private key is missing"));
        return false;
    }
    return true;
}

bool ClientHttpServerManager::TryReadClientCredentials(AutoX509& certificate, AutoEVP_PKEY& key,
                                                       AutoX509& clientCA) {
    // The Critical line of an unreadable file comes once, until a read succeeds again.
    auto failed = [this](const UStringRef<UTF8>& format) {
        if (!m_credentialFailureLogged)
            Critical(LogText(format, MakeDiagnosticMessage().Ref()).Ref());
        m_credentialFailureLogged = true;
        return false;
    };
    AutoX509 readCertificate, readClientCA;
    AutoEVP_PKEY readKey;
    try {
        readCertificate = ReadX509File(m_configuration.certificateFile);
    } catch (...) {
        return failed(U8("ClientHttpServer: Error reading client certificate file: {msg}"));
    }
    try {
        readKey = ReadSecurePrivateKey(m_configuration.privateKeyFile, false);
    } catch (...) {
        return failed(U8("ClientHttpServer: Error reading client private key file: {msg}"));
    }
    try {
        readClientCA = ReadX509File(m_clientCALocation);
    } catch (...) {
        return failed(U8("ClientHttpServer: Error reading client CA file: {msg}"));
    }
    m_credentialFailureLogged = false;
    certificate = std::move(readCertificate);
    key = std::move(readKey);
    clientCA = std::move(readClientCA);
    return true;
}

void ClientHttpServerManager::WriteCertificateChainIfNeeded(const AutoX509& certificate,
                                                            const AutoX509& clientCA) {
    const std::string chain =
        PEMWriteX509String(certificate.Get()) + PEMWriteX509String(clientCA.Get());
    if (ShouldOverrideCertificateChain(chain))
        ReplaceFile(PathOf(m_certificateChainLocation), chain);
}

bool ClientHttpServerManager::ShouldOverrideCertificateChain(const std::string& chain) const {
    if (!IsPresent(m_certificateChainLocation)) return true;
    CloseOnExecInputFile in(PathOf(m_certificateChainLocation));
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.good() && !in.eof() ? true : held != chain;
}

unsigned long ClientHttpServerManager::SleepLogic() {
    const std::lock_guard<std::mutex> hold(probeLock);
    return Probe() && Probe()() ? 1000 : 100;
}

void ClientHttpServerManager::SetPowerSaveProbe(PowerSaveProbe probe) {
    const std::lock_guard<std::mutex> hold(probeLock);
    Probe() = std::move(probe);
}

void ClientHttpServerManager::Serve(EVP_PKEY* key) {
    const HTTPPlugInRegistry registry;
    ClientHttpServer server(GetMastheadLocation(), m_configuration, registry, m_stopEvent);
    server.SetSSLContext(MakeSharedSslContext(m_certificateChainLocation, key,
                                              m_configuration.tls12Only,
                                              m_configuration.requestClientCertificate));
    // The server started: a failure after this one is worth its own line again.
    m_lastFailure.clear();
    server.Run();
}

unsigned long ClientHttpServerManager::DoWork() {
    BlockHandledSignalsOnThisThread();
    if (!ShouldStartHttpServer()) return SleepLogic();
    AutoX509 certificate, clientCA;
    AutoEVP_PKEY key;
    if (!TryReadClientCredentials(certificate, key, clientCA)) {
        Debug(U8("ClientHttpServerManager: could not read client credentials"));
        return SleepLogic();
    }
    try {
        WriteCertificateChainIfNeeded(certificate, clientCA);
        Serve(key.Get());
    } catch (...) {
        // Whatever the step built is gone with the stack; the next step tries again.
        const std::string failure = UTF8ToStd(MakeDiagnosticMessage().Ref());
        if (failure != m_lastFailure)
            Critical(LogText(U8("ClientHttpServerManager: the HTTPS server stopped: {msg}"),
                             TextOf(failure))
                         .Ref());
        m_lastFailure = failure;
    }
    return SleepLogic();
}

void ClientHttpServerManager::NotifyShutdownRequested() {
    Debug(U8("ClientHttpServerManager requested to shutdown"));
    UnixPlatform::SetEvent(m_stopEvent);
}

void ClientHttpServerManager::NotifyPauseRequested() {
    Debug(U8("ClientHttpServerManager requested to pause"));
    UnixPlatform::SetEvent(m_stopEvent);
}

void ClientHttpServerManager::SetPausedFlag(bool paused) {
    if (paused) UnixPlatform::ResetEvent(m_stopEvent);
    BackgroundWorker::SetPausedFlag(paused);
}
