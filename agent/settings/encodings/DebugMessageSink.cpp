// The installed debug-log writer.
#include "agent/settings/encodings/DebugMessageSink.h"

#include <atomic>

namespace {

std::atomic<DebugMessageSink> installed{nullptr};

} // namespace

void InstallDebugMessageSink(DebugMessageSink sink) {
    installed = sink;
}

void SettingsDebugMessage(std::string_view text) {
    if (const DebugMessageSink sink = installed) sink(text);
}
