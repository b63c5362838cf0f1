// The agent's server logger and its installation as the process-wide one.
#include "agent/webserver/config/ClientHTTPServerLogger.h"

#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"

#include <memory>

namespace {

// Built on first use, so that the queue exists before it is bound; never destroyed, since
// threads may still log while the process ends.
ClientHTTPServerLogger& ProcessLogger() {
    static ClientHTTPServerLogger* const logger =
        new ClientHTTPServerLogger(GetIOManToCtrlManQueue());
    return *logger;
}

const bool installed = [] {
    HTTPServerLogger::s_logger = &ProcessLogger();
    return true;
}();

} // namespace

ClientHTTPServerLogger& InstalledClientHTTPServerLogger() {
    return ProcessLogger();
}

void ClientHTTPServerLogger::Critical(const UStringRef<UTF8>& text) {
    Queue(text, false);
}

void ClientHTTPServerLogger::Debug(const UStringRef<UTF8>& text) {
    Queue(text, true);
}

void ClientHTTPServerLogger::AuditSSL(const UStringRef<UTF8>& text) {
    Queue(text, false);
}

void ClientHTTPServerLogger::Queue(const UStringRef<UTF8>& text, bool debug) {
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), UTF8ToStd(text), debug);
    // A log item is never a duplicate command: the queue always takes it.
    queue_.WriteMessage(item);
}
