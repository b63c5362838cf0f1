// SkipForChildUI: the throttle that lets one costly step of the service loop be skipped while a
// user interface asks the agent to hurry, but never for long. A run of skips begins with the
// first skip; it always grants `maximumSkips` skips and goes on granting until `maximumMinutes`
// after the run began; then it refuses until Reset. Every throttle joins the process-wide list
// that ResetAll walks when the acceleration ends. Main thread only.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SkipForChildUI {
public:
    // Where the debug messages go: the text and its detail level (always 10).
    using DebugWriter = void (*)(std::string_view text, std::uint32_t level);
    using Clock = Instant (*)();

    SkipForChildUI(std::string_view name, std::uint32_t maximumSkips, std::uint32_t maximumMinutes);
    ~SkipForChildUI();
    SkipForChildUI(const SkipForChildUI&) = delete;
    SkipForChildUI& operator=(const SkipForChildUI&) = delete;

    // True: skip the step this time. A clock set back restarts the run's time (the count stays);
    // once over its limits the throttle refuses until Reset.
    bool Skip();
    // Ends the current run of skips; does nothing when there is none.
    void Reset();

    // Resets every throttle of the process.
    static void ResetAll();

    // Test seams; null restores the debug log and the wall clock.
    static void SetDebugWriter(DebugWriter writer);
    static void SetClock(Clock clock);

private:
    static std::vector<SkipForChildUI*>& m_skippers();
    void Debug(std::string_view before, std::string_view after) const;

    Instant start = Instant::First();
    std::uint32_t skipCount = 0;
    std::uint32_t maximumSkips;
    std::uint32_t maximumMinutes;
    bool overLimit = false;
    std::string name;
};
