// ClientContentEvaluationTimer: a scope around one phase of content evaluation (the relevance of
// a message, an action's state, an analysis). It names the phase and what is evaluated (a message
// location, or a label for timers that are not about one message) and measures the phase from
// construction to destruction. The usage profile that ranks the slowest phases is not kept yet:
// the timer only measures.
#pragma once

#include "foundation/core/time/Stopwatch.h"

#include <cstdint>
#include <string_view>

class MessageLocation;

class ClientContentEvaluationTimer {
public:
    ClientContentEvaluationTimer(std::string_view phase, const MessageLocation& location,
                                 std::uint64_t extra = 0);
    // `label` names what is evaluated; the caller keeps the text alive.
    ClientContentEvaluationTimer(std::string_view phase, std::string_view label);
    ClientContentEvaluationTimer(const ClientContentEvaluationTimer&) = delete;
    ClientContentEvaluationTimer& operator=(const ClientContentEvaluationTimer&) = delete;

    std::string_view Phase() const { return m_phase; }
    const MessageLocation* Location() const { return m_location; }
    std::uint64_t Extra() const { return m_extra; }
    std::string_view Label() const { return m_label; }
    TimeInterval Elapsed() const { return m_stopwatch.ElapsedTime(); }

private:
    std::string_view m_phase;
    const MessageLocation* m_location = nullptr;
    std::uint64_t m_extra = 0;
    std::string_view m_label;
    Stopwatch m_stopwatch;
};
