// ProcessEntry and ProcessStatistics: the identity of a path and the reset of unsaved usage.
#include "agent/main/ProcessEntry.h"

UStringRef<UTF8> ProcessEntry::ComputeIdent(const UStringRef<UTF8>& path) {
    const auto* begin = path.begin();
    for (const auto* p = path.begin(); p != path.end(); ++p)
        if (*p == '/' || *p == '\\') begin = p + 1;
    return UStringRef<UTF8>(begin, path.end());
}

void ProcessStatistics::Reset(bool keepRunning) {
    runCount = 0;
    firstSeen = unset;
    lastSeen = Instant();
    totalRunTime = TimeInterval();
    if (!keepRunning) lastStart = Instant();
}
