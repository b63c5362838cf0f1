// HttpServerManagerWorker: the agent's HTTPS server manager as the worker set-up configures it.
// The start-up hands one over the manager it made to the set-up's services (HttpServer()).
#pragma once

#include "agent/main/workers/WorkerSetup.h"

#include <functional>
#include <utility>

class ClientHttpServerManager;

class HttpServerManagerWorker : public HttpServerWorker {
public:
    // The folder the server serves: the client download manager's peer cache.
    using PeerCacheFolder = std::function<FileLocation()>;

    // The manager must outlive this object.
    HttpServerManagerWorker(ClientHttpServerManager& manager, PeerCacheFolder peerCache)
        : manager(manager), peerCache(std::move(peerCache)) {}

    void SetMastheadLocation(const FileLocation& masthead) override;
    // The server settings, the listen port, the peer cache folder and the key storage folder.
    void RefreshHttpServerConfiguration(OptionsManager& options) override;
    bool ShouldStartHttpServer() override;
    bool Resume(unsigned long seconds) override;

private:
    ClientHttpServerManager& manager;
    PeerCacheFolder peerCache;
};
