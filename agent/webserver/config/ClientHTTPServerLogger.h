// ClientHTTPServerLogger: the agent's server logger. It writes no log itself: each message
// becomes a log item (UILogData, stamped with the local time of the call) queued to the agent's
// main thread, which alone writes the agent log and the debug log ("[ThreadTime:hh:mm:ss] text").
// Critical and audit messages go to the agent log, debug messages to the debug log. Any thread
// may log at any time; the queue orders the items under its own lock.
//
// Linking this library installs, during static initialisation, the process-wide logger
// (HTTPServerLogger::s_logger) bound to the queue toward the main thread; it is never destroyed.
// Programs link it whole (see CMakeLists.txt) so that the installation is not dropped.
#pragma once

#include "agent/webserver/config/HTTPServerLogger.h"

class UIDataQueue;

class ClientHTTPServerLogger : public HTTPServerLogger {
public:
    explicit ClientHTTPServerLogger(UIDataQueue& queue) : queue_(queue) {}

    void Critical(const UStringRef<UTF8>& text) override;
    void Debug(const UStringRef<UTF8>& text) override;
    void AuditSSL(const UStringRef<UTF8>& text) override;

private:
    void Queue(const UStringRef<UTF8>& text, bool debug);

    UIDataQueue& queue_;
};

// The logger that static initialisation installed.
ClientHTTPServerLogger& InstalledClientHTTPServerLogger();
