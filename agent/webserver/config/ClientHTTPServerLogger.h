// ClientHTTPServerLogger: the agent's server logger. It writes no log itself: each message
// becomes a log item (UILogData, stamped with the local time of the call) queued to the agent's
// main thread, which alone writes the agent log and the debug log ("[ThreadTime:hh:mm:ss] text").
// Critical and audit messages go to the agent log, debug messages to the debug log. Any thread
// may log at any time; the queue orders the items under its own lock.
//
// Peers decide how many lines the server makes (a line for every connection they open), and the
// main thread may write them slower than they come: at most cMaxQueuedLines of one logger's lines,
// and at most cMaxQueuedBytes of their text (a line carries what a peer sent, such as its URL),
// wait in the queue at once. A line that finds no room is dropped and counted; the next
// line that fits is preceded by one line with the count (in the agent log when an agent-log line
// was among those dropped, else in the debug log). The queue's other items are never refused.
//
// Linking this library installs, during static initialisation, the process-wide logger
// (HTTPServerLogger::s_logger) bound to the queue toward the main thread; it is never destroyed.
// Programs link it whole (see CMakeLists.txt) so that the installation is not dropped.
#pragma once

#include "agent/ui/QueuedItemBudget.h"
#include "agent/webserver/config/HTTPServerLogger.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class UIDataQueue;

class ClientHTTPServerLogger : public HTTPServerLogger {
public:
    // The most lines of one logger that wait in the queue at once.
    static constexpr std::size_t cMaxQueuedLines = 4096;
    // The most bytes of text of one logger's lines that wait in the queue at once.
    static constexpr std::size_t cMaxQueuedBytes = 1024 * 1024;

    explicit ClientHTTPServerLogger(UIDataQueue& queue);

    void Critical(const UStringRef<UTF8>& text) override;
    void Debug(const UStringRef<UTF8>& text) override;
    void AuditSSL(const UStringRef<UTF8>& text) override;

private:
    void Queue(const UStringRef<UTF8>& text, bool debug);
    // Queues one line when it fits the bounds; false when it did not.
    bool Post(std::string text, bool debug);

    UIDataQueue& queue_;
    // This logger's lines in the queue and their bytes of text; each line counts itself out when
    // the main thread is done with it, also after the logger is gone.
    const std::shared_ptr<QueuedItemBudget> queued_;
    // Lines dropped since the last count was queued, and whether one of them was for the agent
    // log.
    std::atomic<std::size_t> dropped_{0};
    std::atomic<bool> droppedAgentLine_{false};
};

// The logger that static initialisation installed.
ClientHTTPServerLogger& InstalledClientHTTPServerLogger();
