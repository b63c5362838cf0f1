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

struct ClientHTTPServerLogger::QueuedLines {
    // Counts a line of `bytes` in when it fits both bounds; false when it does not.
    bool Take(std::size_t bytes);
    void Release(std::size_t bytes);
    std::mutex lock;
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

namespace {

// A line of the logger that counts itself and its bytes out of the logger's lines in the queue
// once the main thread has written it (or the queue is destroyed with it).
class CountedLogData final : public UILogData {
public:
    CountedLogData(std::string text, bool debug,
                   std::shared_ptr<ClientHTTPServerLogger::QueuedLines> queued, std::size_t bytes)
        : UILogData(TimeObject::NowLocalTime(), std::move(text), debug), queued_(std::move(queued)),
          bytes_(bytes) {}
    ~CountedLogData() override { queued_->Release(bytes_); }
    CountedLogData(const CountedLogData&) = delete;
    CountedLogData& operator=(const CountedLogData&) = delete;

private:
    const std::shared_ptr<ClientHTTPServerLogger::QueuedLines> queued_;
    const std::size_t bytes_;
};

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
    : queue_(queue), queued_(std::make_shared<QueuedLines>()) {}

bool ClientHTTPServerLogger::QueuedLines::Take(std::size_t bytes) {
    const std::lock_guard<std::mutex> hold(lock);
    if (lines >= cMaxQueuedLines || bytes > cMaxQueuedBytes - this->bytes) return false;
    ++lines;
    this->bytes += bytes;
    return true;
}

void ClientHTTPServerLogger::QueuedLines::Release(std::size_t bytes) {
    const std::lock_guard<std::mutex> hold(lock);
    --lines;
    this->bytes -= bytes;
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
    if (!queued_->Take(bytes)) return false;
    std::unique_ptr<UIData> item;
    try {
        item = std::make_unique<CountedLogData>(std::move(text), debug, queued_, bytes);
    } catch (...) {
        queued_->Release(bytes);
        throw;
    }
    // A log item is never a duplicate command: the queue always takes it.
    queue_.WriteMessage(item);
    return true;
}
