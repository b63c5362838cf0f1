// Queuing and replaying the stream's sampling and count events.
#include "foundation/io/measurelog/MeasureLogStream.h"

void MeasureLogStream::PrepareForInitialCounts(const Instant& at) {
    MeasureLoggerStream::PrepareForInitialCounts(at);
    rangeStartPending_ = true;
    Queue(ExecutionEvent::ProgramStart, at);
}

void MeasureLogStream::PrepareForFlushCounts(const Instant& at) {
    MeasureLoggerStream::PrepareForFlushCounts(at);
    flushPending_ = true;
    flushTime_ = at;
    Queue(ExecutionEvent::ProgramEnd, at);
}

void MeasureLogStream::ZeroCounts() {
    MeasureLoggerStream::ZeroCounts();
    queueCursor_ = nullptr;
    queueDelivered_ = 0;
    queuedKind_ = 0;
}

void MeasureLogStream::Queue(std::uint32_t kind, const Instant& at) {
    queueTime_ = at;
    queueCursor_ = Counts().First();
    queueDelivered_ = 0;
    queuedKind_ = kind;
}

bool MeasureLogStream::DeliverQueuedEvent() {
    if (rangeStartPending_) {
        rangeStartPending_ = false;
        event = ExecutionEvent{ExecutionEvent::SamplingStart, queueTime_, Instant(), {}, {}};
        return true;
    }
    while (queueCursor_) {
        if (queueDelivered_ < queueCursor_->count) {
            ++queueDelivered_;
            event.kind = queuedKind_;
            event.time = queueTime_;
            event.start = queueCursor_->start;
            event.path = queueCursor_->firstIdentity.Ref();
            event.version = queueCursor_->secondIdentity.Ref();
            return true;
        }
        queueCursor_ = queueCursor_->next;
        queueDelivered_ = 0;
    }
    if (queuedKind_ == ExecutionEvent::ProgramEnd) ZeroCounts();
    queuedKind_ = 0;
    if (flushPending_) {
        flushPending_ = false;
        flushed = true;
        event = ExecutionEvent{ExecutionEvent::SamplingEnd, flushTime_, Instant(), {}, {}};
        return true;
    }
    return false;
}
