// ClientHttpServerManager: the worker that runs the agent's HTTPS server, which serves the peer
// cache folder to peer agents. The start-up makes it with Init, paused; while it is paused the
// worker set-up refreshes its configuration, gives it the action masthead and resumes it when
// the server may run. Each worker step reads the agent's client credentials from the key
// storage folder, keeps the certificate chain file in step with them, builds one
// ClientHttpServer and runs it until a pause or shutdown sets the stop event.
//
// A step that fails (the port held while a pause comes, a masthead or TLS context that cannot be
// made, an error out of the server loop) logs its diagnostic once, frees what it built and
// returns its delay like any other step, so that a later resume serves again.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "agent/settings/process/UnixEvent.h"
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/threads/BackgroundWorker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Init was called while a manager existed: "ClientHttpServerManager already initialized".
class ClientHttpServerManagerExists : public ExceptionPL {
public:
    ClientHttpServerManagerExists() : ExceptionPL("ClientHttpServerManager already initialized") {}
};

class ClientHttpServerManager : public BackgroundWorker {
public:
    // Whether the agent is in a power-save mode now.
    using PowerSaveProbe = std::function<bool()>;

    // Makes the manager and launches its worker thread (paused with `startPaused`);
    // `localServices` is true when this computer runs a relay, a server or a portal, which
    // forbids the server. The caller owns it; destroying it ends the worker. Throws
    // ClientHttpServerManagerExists when one exists already.
    static std::unique_ptr<ClientHttpServerManager> Init(bool localServices, bool startPaused,
                                                         WorkerSleep& sleep = RealWorkerSleep());
    static bool IsInitialized();
    // Throws ExceptionPL "ClientHttpServerManager not initialized yet" before Init.
    static ClientHttpServerManager& The();
    ~ClientHttpServerManager() override;

    // Only while paused: the option-driven settings, then the listen port, the peer cache
    // folder as the document root and the credential files of the key storage folder.
    void RefreshHttpServerConfiguration(std::uint32_t listenPort, const FileLocation& peerCache,
                                        const FileLocation& keyStorage);
    void SetMastheadLocation(const FileLocation& masthead);
    FileLocation GetMastheadLocation() const;
    // The server is enabled, no local service forbids it and the certificate, the client CA's
    // certificate and the private key are files (the first missing one is logged).
    bool ShouldStartHttpServer() const;
    bool Serves() const { return m_localServicesPresent; }
    const HTTPServerConfiguration& Configuration() const { return m_configuration; }

    // Reads the certificate, the private key and the client CA's certificate; the holders are
    // replaced only when all three were read.
    bool TryReadClientCredentials(AutoX509& certificate, AutoEVP_PKEY& key, AutoX509& clientCA);
    // Rewrites the chain file (the certificate's PEM text, then the client CA's) when it is
    // missing or differs.
    void WriteCertificateChainIfNeeded(const AutoX509& certificate, const AutoX509& clientCA);
    bool ShouldOverrideCertificateChain(const std::string& chain) const;

    // 1000 ms in power-save mode, else 100 ms.
    static unsigned long SleepLogic();
    // Installed by the start-up: the user-interface manager's power-save level.
    static void SetPowerSaveProbe(PowerSaveProbe probe);

protected:
    unsigned long DoWork() override;
    void NotifyShutdownRequested() override;
    void NotifyPauseRequested() override;
    void SetPausedFlag(bool paused) override;

private:
    ClientHttpServerManager(bool localServices, bool startPaused, WorkerSleep& sleep);
    // One server run: built, served until the stop event, destroyed.
    void Serve(EVP_PKEY* key);
    void Critical(const UStringRef<UTF8>& text) const;
    void Debug(const UStringRef<UTF8>& text) const;

    HTTPServerLogger* m_logger;
    HTTPServerConfiguration m_configuration;
    UnixPlatform::Event m_stopEvent;
    FileLocation m_mastheadLocation;
    FileLocation m_clientCALocation;
    FileLocation m_certificateChainLocation;
    const bool m_localServicesPresent;
    mutable std::mutex m_lock;
    // The failure of the last step, logged once until a step gets through.
    std::string m_lastFailure;
    // A credential read failed since the last one that succeeded.
    bool m_credentialFailureLogged = false;
};
