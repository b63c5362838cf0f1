// EMsg: the agent's debug log as the foundation reaches it. The control loop, which owns the log,
// installs a sink at start-up; until then, and in programs without a log, messages are dropped.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

// What the owner of the debug log provides.
class DebugLogSink {
public:
    virtual ~DebugLogSink() = default;
    // The log's detail level; messages are written from level 10 on.
    virtual std::uint32_t DetailLevel() const = 0;
    virtual void Write(const UStringRef<UTF8>& message) = 0;
};

class EMsg {
public:
    // Writes `message` to the debug log when its detail level is at least 10.
    static void DebugMessage(const UStringRef<UTF8>& message);

    // Installs `sink` (not owned; nullptr removes it). Meant for start-up, before other threads
    // log.
    static void SetDebugLogSink(DebugLogSink* sink);
    static bool HasDebugLogSink();
};
