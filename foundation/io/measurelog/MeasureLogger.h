// MeasureLogger: the interface of the application-usage log. The process table records program
// starts and ends through it, the reporting cuts the log at report marks, and the usage
// inspectors read one program's events back. ClientMeasureLogger is the agent's implementation.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/measurelog/MeasureLogStream.h"
#include "foundation/io/resources/ProcessCounts.h"

#include <cstdint>

class MeasureLogger {
public:
    virtual ~MeasureLogger() = default;

    // A report numbered `reportNumber` was cut at `time`.
    virtual void RecordEventReport(const Instant& time, std::uint32_t reportNumber) = 0;
    // The agent stopped at `time`.
    virtual void RecordEventFinish(const Instant& time) = 0;
    // `count` instances of a program (identified by `first` and `second` and its start time)
    // started or ended at `time`.
    virtual void RecordEventApp(LogMeasureEventType type, const Instant& time, std::uint32_t count,
                                const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                                const Instant& start) = 0;
    // Puts the next usage event of the program named `fileName` into the stream; false when there
    // is none now.
    virtual bool FindAppEvent(const UStringRef<UTF8>& fileName, MeasureLogStream& stream) = 0;
    // The agent was alive at `now`.
    virtual void SampleTimeStamp(const Instant& now) = 0;
    // Collects the identities of the program `fileName` from the log, from `offset` bytes behind
    // the read position on, into `counts`, with the first and last time seen. False when the log
    // shows the agent stopped before any record of the program; `endOffset` is then the offset
    // just behind that finish record.
    virtual bool EstablishInitialCounts(std::uint64_t& endOffset, std::uint64_t offset,
                                        ProcessCounts& counts, const UStringRef<UTF8>& fileName,
                                        Instant& firstTime, Instant& lastTime) = 0;

    // The start of the usage period the readers see; 0 until the process table sets it.
    const Instant& StartTime() const { return startTime_; }
    void SetStartTime(const Instant& start) { startTime_ = start; }

private:
    Instant startTime_;
};
