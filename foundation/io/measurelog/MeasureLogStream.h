// MeasureLogStream: the read state of one program's events in the measure log, on top of the
// running-instance table and range of MeasureLoggerStream. The logger advances it event by event
// (MeasureLogger::FindAppEvent); after each successful step `event` holds the event delivered.
//
// Before and after the logged events the stream replays queued events: preparing it for the
// initial counts queues the start of a sampling period (kind 0) and a start event (kind 1) for
// every running instance; preparing it for a flush queues an end event (kind 2) for every running
// instance and then the end of the sampling period (kind 3). These preparations hide the base's:
// called through a MeasureLoggerStream they queue nothing.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/resources/MeasureLoggerStream.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

// One event of a program as the measure log tells it.
struct ExecutionEvent {
    enum Kind : std::uint32_t {
        SamplingStart = 0,
        ProgramStart = 1,
        ProgramEnd = 2,
        SamplingEnd = 3,
    };

    std::uint32_t kind = SamplingStart;
    // When the event happened.
    Instant time;
    // The start time recorded with the program's identity.
    Instant start;
    // The program's two identity texts: its version text and its path.
    CopiedUString<UTF8> version;
    CopiedUString<UTF8> path;
};

class MeasureLogStream : public MeasureLoggerStream {
public:
    using MeasureLoggerStream::MeasureLoggerStream;

    // Queues the start of the sampling period and a start event for every running instance, all
    // at `at`.
    void PrepareForInitialCounts(const Instant& at);
    // Queues an end event for every running instance and then the end of the sampling period,
    // all at `at`.
    void PrepareForFlushCounts(const Instant& at);
    // Every count becomes 0 and the queue is emptied.
    void ZeroCounts();

    // Puts the next queued event into `event`: the pending start of the sampling period, then one
    // event per instance still to deliver, then the pending end of the period (which marks the
    // stream flushed). After the last queued end event every count is 0. False when nothing is
    // queued.
    bool DeliverQueuedEvent();

    // The bytes of the log read so far, counted from the logger's read position.
    std::uint64_t offset = 0;
    // The time of the last record read.
    Instant lastTime;
    // The event delivered last.
    ExecutionEvent event;
    // Set by the stream's owner to stop reading.
    bool finished = false;
    // The end of the sampling period has been delivered.
    bool flushed = false;

    // The reader's progress across the process table's calls: whether the stream knows the start
    // of the usage period, whether it still has to establish the program's counts at that start
    // and whether it did, the log position the counts were taken at, and the time of the counts.
    bool initialized = false;
    Instant startTime;
    bool needInitialCounts = true;
    bool initialCountsEstablished = false;
    std::uint64_t marker = 0;
    Instant time;
    void Initialize(const Instant& start) {
        initialized = true;
        startTime = start;
    }

private:
    void Queue(std::uint32_t kind, const Instant& at);

    bool rangeStartPending_ = false;
    bool flushPending_ = false;
    Instant queueTime_;
    Instant flushTime_;
    ProcessIdentity* queueCursor_ = nullptr;
    std::uint32_t queueDelivered_ = 0;
    // ProgramStart or ProgramEnd while events are queued; 0 when the queue is empty.
    std::uint32_t queuedKind_ = 0;
};
