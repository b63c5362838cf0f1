// The agent's measure log: appending records, the timestamp file, report marks, the purge, and
// reading one program's events back.
#include "foundation/io/measurelog/ClientMeasureLogger.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/measurelog/MeasureLogLines.h"
#include "foundation/io/measurelog/MeasureLogRecords.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <array>

using namespace MeasureLogRecords;

namespace {

constexpr std::uint64_t largestReadableLog = 0xFFFFFFFFull;

UStringRef<UTF8> AsText(ConstData bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

LogMeasureEventType EventTypeOf(Marker marker) {
    return marker == Marker::Start ? LogMeasureEventType::ProgramStart
                                   : LogMeasureEventType::ProgramEnd;
}

} // namespace

ClientMeasureLogger::ClientMeasureLogger(const FileLocation& log, const FileLocation& temporary,
                                         const FileLocation& timestamp,
                                         std::uint32_t sampleInterval,
                                         const RunningProgramTable* processes)
    : log_(log), temporary_(temporary), timestamp_(timestamp), sampleInterval_(sampleInterval),
      processes_(processes) {}

ClientMeasureLogger::~ClientMeasureLogger() {
    try {
        Shutdown();
    } catch (...) {
        // The end events are lost; the next start-up closes the run with a finish record.
    }
}

void ClientMeasureLogger::Startup() {
    started_ = true;
}

void ClientMeasureLogger::ProcessClientRestart() {
    if (!started_) return;
    std::array<std::uint8_t, 32> text{};
    std::uint32_t size = 0;
    try {
        const FileReadingPath path(timestamp_, false);
        FileReader reader(path, 0);
        Buffer window(Data(text.data(), text.size()));
        while (reader.Unfinished() && !window.IsFull())
            reader >> window;
        size = static_cast<std::uint32_t>(window.Cursor() - text.data());
    } catch (const FileIOError&) {
        return;
    }
    std::uint64_t seconds = 0;
    if (TryReadAsciiDecimalNumeral(ConstData(text.data(), size), seconds) !=
            ReadNumeralResult::Success ||
        seconds == 0)
        return;
    lastEventTime_ = FromSeconds(seconds);
    RecordEventFinish(lastEventTime_);
}

void ClientMeasureLogger::Shutdown() {
    if (!started_) return;
    if (lastSampleTime_ != Instant() && processes_) {
        for (std::size_t i = 0; i < processes_->GetProcessCount(); ++i) {
            const RunningProgram* entry = processes_->GetProcessEntry(i);
            if (!entry) continue;
            for (std::uint32_t n = entry->instances; n >= 1; --n)
                RecordEventApp(LogMeasureEventType::ProgramEnd, lastSampleTime_, n,
                               entry->version.Ref(), entry->path.Ref(), entry->start);
        }
    }
    started_ = false;
}

void ClientMeasureLogger::Reset() {
    markTime_ = Instant();
    markPending_ = true;
    lastReportNumber_ = 0;
    lastMarkOffset_ = 0;
    lastReportTime_ = Instant();
    readPosition_ = 0;
    CloseReader();
    ForceNonexistenceWithRetry(log_);
}

void ClientMeasureLogger::RecordEventReport(const Instant& time, std::uint32_t reportNumber) {
    if (!started_) return;
    if (markPending_) {
        lastMarkOffset_ = Append(ReportRecord(time, reportNumber));
        markPending_ = false;
        markTime_ = lastEventTime_ = time;
    }
    lastReportNumber_ = reportNumber;
    lastReportTime_ = time;
}

void ClientMeasureLogger::RecordEventFinish(const Instant& time) {
    Append(FinishRecord(time));
    lastEventTime_ = time;
}

void ClientMeasureLogger::RecordEventApp(LogMeasureEventType type, const Instant& time,
                                         std::uint32_t count, const UStringRef<UTF8>& first,
                                         const UStringRef<UTF8>& second, const Instant& start) {
    if (!started_) return;
    if (type != LogMeasureEventType::ProgramStart && type != LogMeasureEventType::ProgramEnd)
        return;
    Append(AppRecord(type, time, count, first, second, start));
    markPending_ = true;
    lastEventTime_ = time;
}

void ClientMeasureLogger::SampleTimeStamp(const Instant& now) {
    lastSampleTime_ = now;
    const Instant windowEnd =
        lastEventTime_ + TimeInterval(std::int64_t{sampleInterval_} * 1000000);
    if (lastEventTime_ <= now && now <= windowEnd) return;
    lastEventTime_ = now;
    UnixPlatform::FileReplacement replacement(timestamp_);
    UnixPlatform::FileWriter(replacement.Path(), 0)
        << MakeAsciiDecimalNumeral64(SecondsOf(now)).Bytes();
    replacement.Commit();
}

void ClientMeasureLogger::RewindToMark(std::uint32_t reportNumber) {
    if (reportNumber != 0 && reportNumber == lastReportNumber_) {
        readPosition_ = lastMarkOffset_;
        markTime_ = lastReportTime_;
        return;
    }
    readPosition_ = LocateMarker(reportNumber, markTime_);
}

void ClientMeasureLogger::PurgeToMark(std::uint32_t reportNumber) {
    if (reportNumber == 0) return;
    Instant time;
    const std::uint64_t offset = LocateMarker(reportNumber, time);
    if (offset == 0) return;
    CloseReader();
    {
        const FileReadingPath source(log_, false);
        FileWritingPath target;
        target.OpenNewOrAsNew(temporary_);
        UnixPlatform::FileWriter writer(target, 0);
        std::array<std::uint8_t, 4096> block;
        for (FileReadingLoop loop(Data(block.data(), block.size()), source, offset);
             loop.Unfinished(); ++loop)
            writer << *loop;
        target.Flush();
        target.Close();
    }
    UnixPlatform::ReplaceFileAtomically(temporary_, log_);
    lastReportNumber_ = reportNumber;
    lastMarkOffset_ = 0;
    lastReportTime_ = time;
    readPosition_ = 0;
}

bool ClientMeasureLogger::FindAppEvent(const UStringRef<UTF8>& fileName, MeasureLogStream& stream) {
    if (stream.DeliverQueuedEvent()) return true;
    if (stream.finished) return false;
    const std::uint64_t length = OpenReader();
    if (length < readPosition_ + stream.offset) return false;
    const ConstData name(fileName.begin(), fileName.SizeInUnits());
    bool delivered = false;
    const bool atEnd =
        WalkLines(readPosition_ + stream.offset, [&](ConstData line, std::uint64_t size) {
            stream.offset += size;
            const Marker marker = MarkerOf(line);
            if (marker == Marker::Finish) {
                stream.PrepareForFlushCounts(stream.lastTime);
                delivered = stream.DeliverQueuedEvent();
                return !delivered;
            }
            if (marker == Marker::Other) return true;
            const std::uint64_t seconds = TimeOf(line);
            if (seconds == 0) return true;
            stream.lastTime = FromSeconds(seconds);
            if (marker == Marker::Report) return true;
            AppFields fields;
            if (!ParseAppRecord(AfterTime(line), name, fields)) return true;
            const ProcessIdentity* identity =
                stream.Counts().UpdateCounts(EventTypeOf(marker), AsText(fields.second),
                                             AsText(fields.first), FromSeconds(fields.start));
            if (!identity) return true;
            stream.event.kind = static_cast<std::uint32_t>(EventTypeOf(marker));
            stream.event.time = stream.lastTime;
            stream.event.start = FromSeconds(fields.start);
            stream.event.path = identity->firstIdentity.Ref();
            stream.event.version = identity->secondIdentity.Ref();
            delivered = true;
            return false;
        });
    if (!atEnd) return delivered;
    if (length >= largestReadableLog) throw RequiredValueWouldOverflow();
    stream.offset = length - readPosition_;
    return false;
}

bool ClientMeasureLogger::EstablishInitialCounts(std::uint64_t& endOffset, std::uint64_t offset,
                                                 ProcessCounts& counts,
                                                 const UStringRef<UTF8>& fileName,
                                                 Instant& firstTime, Instant& lastTime) {
    firstTime = lastTime = Instant();
    const std::uint64_t length = OpenReader();
    if (length < readPosition_ + offset) return true;
    const ConstData name(fileName.begin(), fileName.SizeInUnits());
    std::uint64_t running = offset;
    bool taken = false;
    return WalkLines(readPosition_ + offset, [&](ConstData line, std::uint64_t size) {
        running += size;
        const Marker marker = MarkerOf(line);
        if (marker == Marker::Finish) {
            if (taken) return true;
            endOffset = running;
            return false;
        }
        if (marker == Marker::Other) return true;
        if (const std::uint64_t seconds = TimeOf(line); seconds != 0) {
            if (firstTime == Instant()) firstTime = FromSeconds(seconds);
            lastTime = FromSeconds(seconds);
        }
        AppFields fields;
        if (marker == Marker::Report || !ParseAppRecord(AfterTime(line), name, fields)) return true;
        counts.AddIdentify(AsText(fields.second), AsText(fields.first), FromSeconds(fields.start),
                           fields.count);
        taken = true;
        return true;
    });
}

std::uint64_t ClientMeasureLogger::Append(const std::string& record) {
    CloseReader();
    FileWritingPath path;
    path.OpenExistingOrNew(log_);
    const std::uint64_t length = path.Length();
    UnixPlatform::FileWriter(path, length) << ConstData(record);
    path.Close();
    return length;
}

std::uint64_t ClientMeasureLogger::OpenReader() {
    if (!reader_) {
        try {
            reader_.emplace(log_, false);
        } catch (const FileNotFoundError&) {
            // No log yet: nothing to read.
            return 0;
        }
    }
    return reader_->Length();
}

bool ClientMeasureLogger::WalkLines(std::uint64_t offset, const MeasureLogLineVisitor& visit) {
    return !reader_ || WalkMeasureLogLines(*reader_, offset, visit);
}

void ClientMeasureLogger::CloseReader() noexcept {
    reader_.reset();
}

std::uint64_t ClientMeasureLogger::LocateMarker(std::uint32_t reportNumber, Instant& time) {
    time = Instant();
    std::uint64_t result = 0;
    std::uint64_t lineStart = 0;
    OpenReader();
    WalkLines(0, [&](ConstData line, std::uint64_t size) {
        const std::uint64_t at = lineStart;
        lineStart += size;
        const Marker marker = MarkerOf(line);
        std::uint32_t number = 0;
        if (marker == Marker::Report && ReportNumberOf(line, number)) {
            if (number <= reportNumber) {
                time = FromSeconds(TimeOf(line));
                result = at;
            }
            return number < reportNumber;
        }
        if ((marker == Marker::Start || marker == Marker::End) && time == Instant())
            time = FromSeconds(TimeOf(line));
        return true;
    });
    return result;
}
