// The HTTPS server manager behind the worker set-up's interface.
#include "agent/main/workers/HttpServerManagerWorker.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/webserver/manager/ClientHttpServerManager.h"

void HttpServerManagerWorker::SetMastheadLocation(const FileLocation& masthead) {
    manager.SetMastheadLocation(masthead);
}

void HttpServerManagerWorker::RefreshHttpServerConfiguration(OptionsManager& options) {
    manager.RefreshHttpServerConfiguration(options.ListenPort(), peerCache(),
                                           options.KeyStorageLocation());
}

bool HttpServerManagerWorker::ShouldStartHttpServer() {
    return manager.ShouldStartHttpServer();
}

bool HttpServerManagerWorker::Resume(unsigned long seconds) {
    return manager.Resume(seconds);
}
