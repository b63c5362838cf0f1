// ClientHttpServerManager: the worker that runs the agent's HTTPS server, which serves cached
// downloads to peer agents. The start-up makes it with Init, paused; the worker set-up gives it
// the action masthead and resumes it when the server is to run. This first form serves nothing:
// the server is never to start, and its worker thread idles.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/threads/BackgroundWorker.h"

#include <memory>
#include <mutex>

// Init was called while a manager existed.
class ClientHttpServerManagerExists : public DebuggableException {};

class ClientHttpServerManager : public BackgroundWorker {
public:
    // Makes the manager and launches its worker thread (paused with `startPaused`); `serve` is
    // true when this computer runs a relay, a server or a portal. The caller owns it; destroying
    // it ends the worker. Throws ClientHttpServerManagerExists when one exists already.
    static std::unique_ptr<ClientHttpServerManager> Init(bool serve, bool startPaused,
                                                         WorkerSleep& sleep = RealWorkerSleep());
    static bool IsInitialized();
    // The existing manager; only while IsInitialized().
    static ClientHttpServerManager& The();

    ~ClientHttpServerManager() override;

    void SetMastheadLocation(const FileLocation& masthead);
    FileLocation GetMastheadLocation() const;
    // Whether the configuration and the registration ask for the server; this form never does.
    bool ShouldStartHttpServer() const { return false; }
    bool Serves() const { return serve; }

protected:
    unsigned long DoWork() override;

private:
    ClientHttpServerManager(bool serve, bool startPaused, WorkerSleep& sleep);

    const bool serve;
    mutable std::mutex lock;
    FileLocation masthead;
};
