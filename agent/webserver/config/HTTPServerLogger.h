// HTTPServerLogger: the one interface through which every message of the HTTPS server goes, in
// three kinds: a critical failure the operator must see, a diagnostic message, and a TLS event
// worth auditing. The process-wide logger (s_logger) is the agent's ClientHTTPServerLogger,
// installed when its library is linked (ClientHTTPServerLogger.h); the server's parts that are
// not handed a logger report through The().
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

// The() was asked for the process's logger and none is installed.
class HTTPServerLoggerNotInstalled : public DebuggableException {};

class HTTPServerLogger {
public:
    virtual ~HTTPServerLogger() = default;
    virtual void Critical(const UStringRef<UTF8>& text) = 0;
    virtual void Debug(const UStringRef<UTF8>& text) = 0;
    virtual void AuditSSL(const UStringRef<UTF8>& text) = 0;

    // The process-wide logger; null until one is installed. Tests put their own in place
    // (ScopedHTTPServerLogger) and restore the one before.
    static HTTPServerLogger* s_logger;
    // *s_logger; throws HTTPServerLoggerNotInstalled when it is null.
    static HTTPServerLogger& The();
};

// Puts `logger` in s_logger for its lifetime and restores the previous one afterwards.
class ScopedHTTPServerLogger {
public:
    explicit ScopedHTTPServerLogger(HTTPServerLogger& logger)
        : previous_(HTTPServerLogger::s_logger) {
        HTTPServerLogger::s_logger = &logger;
    }
    ~ScopedHTTPServerLogger() { HTTPServerLogger::s_logger = previous_; }
    ScopedHTTPServerLogger(const ScopedHTTPServerLogger&) = delete;
    ScopedHTTPServerLogger& operator=(const ScopedHTTPServerLogger&) = delete;

private:
    HTTPServerLogger* previous_;
};
