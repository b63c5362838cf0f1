// NotificationListener: the thread that reads the relay's UDP notifications while the agent runs.
// It hosts the listener (ITListener) the way the user-interface manager's thread does: it applies
// each listen configuration that the control manager posts toward that manager (listening on the
// port registration gave, or not at all), lets the listener read every waiting datagram, and
// routes each command the listener makes, as the manager's bridge does, to the queue toward the
// main thread, where the control manager takes it in the service loop's next pass; its log lines
// take the same queue. Until the user-interface manager exists, this thread stands in for it: the
// other items posted toward the manager are for user-interface sessions, of which there are none,
// and are dropped.
#pragma once

#include "agent/net/listener/ListenerServices.h"

#include <atomic>
#include <memory>
#include <thread>

class ITListener;
class UIData;
class UIDataQueue;

class NotificationListener final : public ListenerIOMan {
public:
    // The queues: the one toward the manager (listen configurations), toward the main thread and
    // toward the fast-query worker.
    NotificationListener(UIDataQueue& toManager, UIDataQueue& toControl, UIDataQueue& toFastQuery);
    ~NotificationListener() override;
    NotificationListener(const NotificationListener&) = delete;
    NotificationListener& operator=(const NotificationListener&) = delete;

    // Starts the thread; false when it cannot be made. Once only.
    bool Start();
    // Ends the thread and waits for it; the listener's sockets are closed. Also on destruction.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // The user-interface manager's bridge (any thread for the log; the listener's thread for the
    // commands).
    void ITListenerCommand(ListenerCommand& command) override;
    void ITListenerLog(const UStringRef<UTF8>& text, bool debug) override;

    // One turn of the thread, for tests: the waiting configurations, then every waiting message.
    void Pass();
    // The port the listener is bound to; 0 while it is not listening.
    std::uint16_t ListeningPort() const;

private:
    void Run();
    void Configure(const UIData& item);
    // Waits until a socket of the listener is readable, the thread is to stop, or a quarter of a
    // second has passed (so that a new configuration is seen soon).
    void Wait();

    UIDataQueue& toManager_;
    UIDataQueue& toControl_;
    UIDataQueue& toFastQuery_;
    std::unique_ptr<ITListener> listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

// The agent's listener, made on first use over the process-wide queues.
NotificationListener& TheNotificationListener();
