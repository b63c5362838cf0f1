// ProcessEntry and ProcessStatistics: the identity of a path, the entry's texts at their size and
// the reset of unsaved usage.
#include "agent/main/ProcessEntry.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

HeldText& HeldText::operator=(const UStringRef<UTF8>& text) {
    const std::size_t length = text.SizeInUnits();
    if (length > std::numeric_limits<std::uint32_t>::max()) throw std::bad_array_new_length();
    std::unique_ptr<std::uint8_t[]> units;
    if (length != 0) {
        units.reset(new std::uint8_t[length]);
        std::memcpy(units.get(), text.begin(), length);
    }
    units_ = std::move(units);
    size_ = static_cast<std::uint32_t>(length);
    return *this;
}

ProcessEntry::ProcessEntry(const UStringRef<UTF8>& path)
    : path_(path), identityOffset_(static_cast<std::uint32_t>(ComputeIdent(path_.Ref()).begin() -
                                                              path_.Ref().begin())) {}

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
