// Preparing a measure-log stream for delivering counts.
#include "foundation/io/resources/MeasureLoggerStream.h"

void MeasureLoggerStream::ZeroCounts() {
    for (ProcessIdentity* entry = counts_.First(); entry != nullptr; entry = entry->next)
        entry->count = 0;
    cursor_ = nullptr;
}

void MeasureLoggerStream::PrepareEmptyRange(const Instant& start, const Instant& end) {
    ZeroCounts();
    rangeStart_ = start;
    rangeEnd_ = end;
}

void MeasureLoggerStream::PrepareForInitialCounts(const Instant& at) {
    Rewind(Mode::InitialCounts);
    rangeStart_ = at;
}

void MeasureLoggerStream::PrepareForFlushCounts(const Instant& at) {
    rangeEnd_ = at;
    Rewind(Mode::FlushCounts);
    rangeStart_ = at;
}

void MeasureLoggerStream::Rewind(Mode mode) {
    cursor_ = counts_.First();
    delivered_ = 0;
    mode_ = mode;
}
