// ClientMeasureLogger: the agent's measure log. It appends usage records to "measure.log" (see
// MeasureLogRecords.h), keeps the last time the agent was known alive in "measure.tim" (one
// decimal number of seconds), and ties report numbers to marks in the log: reading starts at the
// mark of a report (RewindToMark), and a purge cuts the log at the mark the server confirmed
// (PurgeToMark), through the temporary file "measure.tmp".
//
// Used from the agent's main thread only.
#pragma once

#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/measurelog/MeasureLogLines.h"
#include "foundation/io/measurelog/MeasureLogger.h"
#include "foundation/io/measurelog/RunningProgramTable.h"

#include <cstdint>
#include <optional>

class ClientMeasureLogger : public MeasureLogger {
public:
    // The agent samples every 300 seconds.
    static constexpr std::uint32_t defaultSampleInterval = 300;

    // Over the log, the purge's temporary file and the timestamp file. `processes` (not owned,
    // may be null) is the process table whose running programs Shutdown records as ended.
    ClientMeasureLogger(const FileLocation& log, const FileLocation& temporary,
                        const FileLocation& timestamp,
                        std::uint32_t sampleInterval = defaultSampleInterval,
                        const RunningProgramTable* processes = nullptr);
    // Shutdown; a failure to record is dropped.
    ~ClientMeasureLogger() override;
    ClientMeasureLogger(const ClientMeasureLogger&) = delete;
    ClientMeasureLogger& operator=(const ClientMeasureLogger&) = delete;

    // Events are recorded from here on.
    void Startup();
    // Closes the previous run in the log: when "measure.tim" holds a time (a decimal number other
    // than 0 in its first 32 bytes), a finish record with that time. Only while started.
    void ProcessClientRestart();
    // Records, at the last sampled time, the end of every running instance of every program of
    // the process table; then stops recording. Only while started.
    void Shutdown();
    // Forgets every mark and deletes the log.
    void Reset();
    // Makes reading start at the mark of report `reportNumber`: the last mark written when that
    // is the latest report, otherwise the last mark numbered at most `reportNumber` before the
    // first one numbered at least that.
    void RewindToMark(std::uint32_t reportNumber);
    // Cuts the log in front of the mark that RewindToMark would find for `reportNumber`; nothing
    // for 0 or when there is no such mark. The cut replaces the log in one step.
    void PurgeToMark(std::uint32_t reportNumber);

    // Writes a mark only when a program event was recorded since the last mark (or none was
    // written yet). Only while started.
    void RecordEventReport(const Instant& time, std::uint32_t reportNumber) override;
    // Also when not started.
    void RecordEventFinish(const Instant& time) override;
    // Only while started, and only for starts and ends.
    void RecordEventApp(LogMeasureEventType type, const Instant& time, std::uint32_t count,
                        const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                        const Instant& start) override;
    // Throws RequiredValueWouldOverflow when the log has reached 4 GiB.
    bool FindAppEvent(const UStringRef<UTF8>& fileName, MeasureLogStream& stream) override;
    // Rewrites "measure.tim" when `now` lies outside the sampling interval after the last event
    // or sample written (a clock that went back included).
    void SampleTimeStamp(const Instant& now) override;
    bool EstablishInitialCounts(std::uint64_t& endOffset, std::uint64_t offset,
                                ProcessCounts& counts, const UStringRef<UTF8>& fileName,
                                Instant& firstTime, Instant& lastTime) override;

    bool Started() const noexcept { return started_; }
    std::uint64_t ReadPosition() const noexcept { return readPosition_; }
    const Instant& MarkTime() const noexcept { return markTime_; }
    std::uint32_t LastReportNumber() const noexcept { return lastReportNumber_; }

private:
    // Appends a record and returns the offset at which it begins.
    std::uint64_t Append(const std::string& record);
    // Opens the reader when it is closed; returns the log's length, 0 when there is no log.
    std::uint64_t OpenReader();
    // Walks the open log's lines from `offset`; true at once when there is no log.
    bool WalkLines(std::uint64_t offset, const MeasureLogLineVisitor& visit);
    void CloseReader() noexcept;
    // The offset of the mark of `reportNumber` (0 when none) and its time.
    std::uint64_t LocateMarker(std::uint32_t reportNumber, Instant& time);

    bool started_ = false;
    Instant markTime_;
    Instant lastEventTime_;
    Instant lastSampleTime_;
    bool markPending_ = true;
    std::uint32_t lastReportNumber_ = 0;
    std::uint64_t lastMarkOffset_ = 0;
    Instant lastReportTime_;
    std::uint64_t readPosition_ = 0;
    FileLocation log_;
    FileLocation temporary_;
    FileLocation timestamp_;
    std::uint32_t sampleInterval_;
    const RunningProgramTable* processes_;
    std::optional<FileReadingPath> reader_;
};
