// RunningProgramTable: what the measure logger needs of the agent's process table, which the
// agent implements: the tracked programs and how many instances of each are running.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <cstdint>

struct RunningProgram {
    // The number of instances running.
    std::uint32_t instances = 0;
    // The program's identity: its version text and its path (the first and second string of its
    // measure log records), and its start time.
    CopiedUString<UTF8> version;
    CopiedUString<UTF8> path;
    Instant start;
};

class RunningProgramTable {
public:
    virtual ~RunningProgramTable() = default;
    virtual std::size_t GetProcessCount() const = 0;
    // The entry in slot `index` (below GetProcessCount), or null for an empty slot.
    virtual const RunningProgram* GetProcessEntry(std::size_t index) const = 0;
};
