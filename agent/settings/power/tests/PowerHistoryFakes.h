// Doubles for the power history's tests: a clock the test moves (apparent server date and time
// mark advance together), a log that keeps its entries, and a logger that records and can fail.
#pragma once

#include "agent/settings/power/AgentPowerHistoryLogger.h"
#include "agent/settings/power/PowerHistory.h"

#include <atomic>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Readable events in failure messages.
inline void PrintTo(const PowerEvent& event, std::ostream* out) {
    *out << "{" << event.type << " at " << event.instant.Microseconds() << "}";
}
inline void PrintTo(const MonitorPowerEvent& event, std::ostream* out) {
    *out << "{" << event.type << " at " << event.instant.Microseconds() << ", count "
         << (event.monitorCount ? std::to_string(*event.monitorCount) : "none") << "}";
}

namespace powertests {

// 2026-01-01 00:00:00 UTC.
inline constexpr Instant cBase(1767225600000000LL);

// Counts from the same zero as At: an event marked MarkAt(5) is expected at At(5) under
// FakeEnvironment.
inline TimeMark MarkAt(long long seconds) {
    return TimeMark(seconds * 1000000LL);
}
inline Instant At(long long seconds) {
    return cBase + TimeInterval::Second() * seconds;
}

// Both clocks come from one counter, so the current date and mark cancel out when a mark is
// converted: at second 40, mark 10 gives 40 + (10 - 40), that is At(10).
class FakeEnvironment : public PowerHistoryEnvironment {
public:
    Instant ApparentServerDate() override { return cBase + TimeInterval(now.load()); }
    TimeMark CurrentMark() override { return TimeMark(now.load()); }
    void LogEntry(std::string_view text) override {
        const std::lock_guard<std::mutex> lock(mutex);
        // Copies the text, as the view may refer to a string that is gone once the call returns.
        entries.emplace_back(text);
    }
    std::list<std::uint32_t> LoggedOnSessions() override { return sessions; }

    void SetSeconds(long long seconds) { now = seconds * 1000000LL; }

    // Microseconds since cBase; atomic because producers on other threads may read the clock.
    std::atomic<long long> now{0};
    std::mutex mutex;
    std::vector<std::string> entries;
    std::list<std::uint32_t> sessions;
};

// The two counters run down with each throw, so a value of 1 lets the retry succeed and 2 defeats
// it as well. The two flags keep failing until a test clears them.
class RecordingLogger : public AgentPowerHistoryLogger {
public:
    void Initialize(const FileLocation&) override {
        if (initializeFailures > 0) {
            --initializeFailures;
            throw std::runtime_error("store unreadable");
        }
    }
    void ReadMonitorEvents(Instant now, TimeInterval window, NullOr<std::uint32_t> count,
                           std::list<MonitorPowerEvent>& events) override {
        // Runs before the throw, so a failing read leaves its events in the list and the caller
        // has to clear them before trying again.
        AgentPowerHistoryLogger::ReadMonitorEvents(now, window, count, events);
        if (monitorReadFailures > 0) {
            --monitorReadFailures;
            throw std::runtime_error("monitor table unreadable");
        }
    }
    void InsertSystemEvent(Instant instant, PowerEventType type) override {
        if (failInserts) throw std::runtime_error("disk full");
        // Reached only when the insert succeeds, so a failed one leaves no record.
        inserted.push_back(PowerEvent{type, instant});
    }
    void DisableLogging() override {
        if (failDisable) throw std::runtime_error("store locked");
    }

    int initializeFailures = 0;
    int monitorReadFailures = 0;
    bool failInserts = false;
    bool failDisable = false;
    std::vector<PowerEvent> inserted;
};

} // namespace powertests
