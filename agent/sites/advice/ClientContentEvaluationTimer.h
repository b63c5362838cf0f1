// ClientContentEvaluationTimer: a scope around one phase of content evaluation (the relevance of
// a message, an action's state, an analysis, a retrieved property...). It names the phase and
// what is evaluated (a message location, or a label for timers that are not about one message)
// and measures the phase from construction to destruction.
//
// While usage tracking is on ("_ZELClient_Resource_TrackingCount" above 0), the end of each timer
// adds a sample to the usage profile: the ranked list of the slowest phases of the current cycle
// (longest first; between equal times the older first). Whenever the ranking changes, the list is
// written to the usage profile file ("_ZELClient_Resource_TrackingFile"; none: kept in memory
// only). With a cycle length ("_ZELClient_Resource_TrackingCycleSeconds"), each cycle writes a
// numbered file of its own beside it ("<name>.0001.log" ...), continuing after the files of
// earlier runs and keeping the last "_ZELClient_Resource_TrackingMaxFiles" of them. Evaluation
// logging ("_ZELClient_EMsg_EvalLog") writes one debug-log line as each phase begins.
//
// Tracking and logging are decided from the settings by the first timer of the process. Timers
// are made and ended on the agent's main thread only; the process-wide state has no lock.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"

#include <cstdint>
#include <string>
#include <string_view>

class MessageLocation;

// What the timer takes from outside the content store: its settings, the storage folder, the
// clocks and the logs. The agent installs its services at start-up (the option cache, the
// storage layout, the system clocks, ContentLog and the settings layer's debug sink); timers made
// while none are installed are neither tracked nor logged.
class EvaluationTimerServices {
public:
    virtual ~EvaluationTimerServices() = default;

    virtual std::uint32_t TrackingCount() = 0;
    virtual std::uint32_t TrackingCycleSeconds() = 0;
    virtual std::uint32_t TrackingMaxFiles() = 0;
    virtual FileLocation TrackingFile() = 0;
    virtual bool EvalLog() = 0;
    // Writes the tracking file setting back.
    virtual void StoreTrackingFile(const FileLocation& location) = 0;
    virtual FileLocation StorageFolder() = 0;

    // The wall clock of the cycles and the clock the phases are measured with.
    virtual Instant Now() = 0;
    virtual TimeMark Mark() = 0;

    virtual void AgentLog(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view label, std::string_view text) = 0;

    // Installs the services (null: none); the caller keeps them alive.
    static void Install(EvaluationTimerServices* services);
    // The installed services; null when none are.
    static EvaluationTimerServices* Installed();
};

// The option cache's settings of the usage profile and of evaluation logging.
std::uint32_t UsageTrackingCountSetting();
std::uint32_t UsageTrackingCycleSecondsSetting();
std::uint32_t UsageTrackingMaxFilesSetting();
FileLocation UsageTrackingFileSetting();
bool EvalLogSetting();
void StoreUsageTrackingFileSetting(const FileLocation& location);

// The phase name, common to the timers of content evaluation.
class ContentEvaluationTimer {
public:
    explicit ContentEvaluationTimer(std::string_view phase) : m_phase(phase) {}
    // Timers are also owned through this base (the relevance substitution's timer scope).
    virtual ~ContentEvaluationTimer() = default;
    ContentEvaluationTimer(const ContentEvaluationTimer&) = delete;
    ContentEvaluationTimer& operator=(const ContentEvaluationTimer&) = delete;
    std::string_view Phase() const { return m_phase; }

private:
    std::string m_phase;
};

class ClientContentEvaluationTimer : public ContentEvaluationTimer {
public:
    // The longest description kept, in bytes.
    static constexpr std::size_t maxDescription = 1024;

    ClientContentEvaluationTimer(std::string_view phase, const MessageLocation& location,
                                 std::uint64_t extra = 0);
    // `label` names what is evaluated; the caller keeps the text alive.
    ClientContentEvaluationTimer(std::string_view phase, std::string_view label);
    // Records the sample. A usage profile that cannot be written is noted in the debug log and
    // stays as it was; the sample stays in the ranked list.
    ~ClientContentEvaluationTimer() override;
    ClientContentEvaluationTimer(const ClientContentEvaluationTimer&) = delete;
    ClientContentEvaluationTimer& operator=(const ClientContentEvaluationTimer&) = delete;

    const MessageLocation* Location() const { return m_location; }
    std::uint64_t Extra() const { return m_extra; }
    std::string_view Label() const { return m_label; }
    TimeInterval Elapsed() const { return m_stopwatch.ElapsedTime(); }

    // Writes this timer's debug-log line (label "EvalLog", the description).
    void EvalLog() const;

    // The ranked list and the number of entries in use; null, with `count` untouched, while
    // tracking is off.
    static const TrackingLogEntry* GetLog(std::uint32_t& count);

    // Forgets the tracking decision, the ranked list and the cycle: the next timer reads the
    // settings again. For tests, which run many configurations in one process.
    static void ResetTracking();

private:
    void Begin();
    void Record();

    const MessageLocation* m_location = nullptr;
    std::uint64_t m_extra = 0;
    std::string_view m_label;
    Stopwatch m_stopwatch;
};

// The description of a phase, at most maxDescription bytes (cut before a character that would
// not fit whole): with a location in a site, "<site>.<id>:<phase>" (for id 0 "<site>.<file name>@
// <range begin in 8 hexadecimal digits>:<phase>") and " <extra>" when extra is not 0; otherwise,
// with a label, "<label>:<phase>"; otherwise empty.
std::string FormatEvaluationDescription(const MessageLocation* location, std::string_view phase,
                                        std::string_view label, std::uint64_t extra);
