// MeasureLoggerStream: the cursor over a running-instance table (ProcessCounts) and a time range
// that the application-usage inspectors and the measure logger step through. It delivers either
// the initial counts found by the process-table scan or the counts at a flush of the log. This
// holds the table, the cursor and range fields and the preparation steps; reading the log is the
// measure logger's.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/resources/ProcessCounts.h"

#include <cstdint>
#include <optional>

class MeasureLoggerStream {
public:
    enum class Mode : std::uint8_t {
        None = 0,
        InitialCounts = 1,
        FlushCounts = 2,
    };

    explicit MeasureLoggerStream(
        ProcessCounts::Allocator allocate = ProcessCounts::FreeStoreAllocator)
        : counts_(allocate) {}

    ProcessCounts& Counts() { return counts_; }
    const ProcessCounts& Counts() const { return counts_; }
    // The entry to deliver next, or null.
    ProcessIdentity* Cursor() const { return cursor_; }
    std::uint32_t Delivered() const { return delivered_; }
    Mode CurrentMode() const { return mode_; }
    // The range's ends, when set.
    const std::optional<Instant>& RangeStart() const { return rangeStart_; }
    const std::optional<Instant>& RangeEnd() const { return rangeEnd_; }

    // Every entry's count becomes 0; the cursor none.
    void ZeroCounts();
    // ZeroCounts, then the range becomes start .. end.
    void PrepareEmptyRange(const Instant& start, const Instant& end);
    // Deliver the initial counts from the first entry on, for a range starting at `at`.
    void PrepareForInitialCounts(const Instant& at);
    // Deliver the counts at a flush at `at`, from the first entry on; the range starts and ends
    // at `at`.
    void PrepareForFlushCounts(const Instant& at);

private:
    void Rewind(Mode mode);

    ProcessCounts counts_;
    ProcessIdentity* cursor_ = nullptr;
    std::uint32_t delivered_ = 0;
    Mode mode_ = Mode::None;
    std::optional<Instant> rangeStart_;
    std::optional<Instant> rangeEnd_;
};
