// The scoped content evaluation timer: it starts measuring when it is made.
#include "agent/sites/advice/ClientContentEvaluationTimer.h"

ClientContentEvaluationTimer::ClientContentEvaluationTimer(std::string_view phase,
                                                           const MessageLocation& location,
                                                           std::uint64_t extra)
    : m_phase(phase), m_location(&location), m_extra(extra) {
    m_stopwatch.Start();
}

ClientContentEvaluationTimer::ClientContentEvaluationTimer(std::string_view phase,
                                                           std::string_view label)
    : m_phase(phase), m_label(label) {
    m_stopwatch.Start();
}
