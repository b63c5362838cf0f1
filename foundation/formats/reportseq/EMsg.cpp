// Forwarding debug messages to the installed sink.
#include "foundation/formats/reportseq/EMsg.h"

#include <atomic>

namespace {

std::atomic<DebugLogSink*> installedSink{nullptr};

} // namespace

void EMsg::DebugMessage(const UStringRef<UTF8>& message) {
    // Loaded once, so that the null check and both calls use the same sink even if another thread
    // replaces it meanwhile.
    DebugLogSink* sink = installedSink.load();
    if (sink && sink->DetailLevel() >= 10) sink->Write(message);
}

void EMsg::SetDebugLogSink(DebugLogSink* sink) {
    installedSink.store(sink);
}

bool EMsg::HasDebugLogSink() {
    return installedSink.load() != nullptr;
}
