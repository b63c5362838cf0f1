// The agent's server logger and its installation as the process-wide one.
#include "agent/webserver/config/ClientHTTPServerLogger.h"

#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::string DroppedLinesText(std::size_t count) {
    return std::to_string(count) +
           " server log lines were dropped: the main thread had not yet written the lines before "
           "them";
}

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

ClientHTTPServerLogger::ClientHTTPServerLogger(UIDataQueue& queue)
    : queue_(queue), queued_(std::make_shared<QueuedItemBudget>(cMaxQueuedLines, cMaxQueuedBytes)) {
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
    if (const std::size_t dropped = dropped_.exchange(0); dropped != 0) {
        const bool agentLine = droppedAgentLine_.exchange(false);
        if (!Post(DroppedLinesText(dropped), !agentLine)) {
            dropped_ += dropped;
            if (agentLine) droppedAgentLine_ = true;
        }
    }
    if (Post(UTF8ToStd(text), debug)) return;
    ++dropped_;
    if (!debug) droppedAgentLine_ = true;
}

bool ClientHTTPServerLogger::Post(std::string text, bool debug) {
    const std::size_t bytes = text.size();
    std::unique_ptr<UIData> item = MakeBudgetedItem<UILogData>(
        queued_, bytes, TimeObject::NowLocalTime(), std::move(text), debug);
    if (!item) return false;
    // A log item is never a duplicate command: the queue always takes it.
    queue_.WriteMessage(item);
    return true;
}
