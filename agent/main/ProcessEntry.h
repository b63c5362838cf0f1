// ProcessEntry: one distinct executable path (or process name, when the path cannot be read) in
// the process table, with its instance counts and the application-usage statistics not yet
// saved to its ".stat" file (ProcessStatistics).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <limits>

// The usage of one program since its statistics were last written.
class ProcessStatistics {
public:
    // The first-seen value that means "not seen yet".
    static constexpr Instant unset = Instant(std::numeric_limits<std::int64_t>::max());

    // Forgets the unsaved usage; the last start survives when `keepRunning` is set (the program
    // is still running).
    void Reset(bool keepRunning);

    // The program is configured for summary tracking.
    bool tracked = false;
    std::uint32_t runCount = 0;
    Instant firstSeen = unset;
    // 0 means unset.
    Instant lastStart;
    Instant lastSeen;
    // Time during which at least one instance ran.
    TimeInterval totalRunTime;
};

class ProcessEntry {
public:
    // The path after its last '/' or '\'; the whole path when it has neither.
    static UStringRef<UTF8> ComputeIdent(const UStringRef<UTF8>& path);

    // Names the program's ".stat" file.
    CopiedUString<UTF8> identity;
    // The table's key, compared byte for byte.
    CopiedUString<UTF8> path;
    // The executable's version text; this platform has none, so it is always empty, but it takes
    // part in every comparison and in the statistics records.
    CopiedUString<UTF8> version;
    // Of the executable; 0 when it cannot be found.
    Instant modificationTime;
    std::uint64_t size = 0;
    // Instances running at the end of the previous pass, and seen in the current pass.
    std::uint32_t activeCount = 0;
    std::uint32_t passCount = 0;
    // 0 when the executable existed when the entry was made, 2 when it did not.
    std::uint32_t fileState = 0;
    // This pass: the statistics were summed into an earlier entry of the same program.
    bool merged = false;
    // The statistics must be written to the ".stat" file.
    bool dirty = false;
    // The number of the last refresh pass that saw the program running: the table forgets the
    // entries of programs that ended longest ago first.
    std::uint64_t lastRunningPass = 0;
    ProcessStatistics statistics;
};
