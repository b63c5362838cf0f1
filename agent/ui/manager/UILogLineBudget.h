// UILogLineBudget: how many log lines the user-interface programs, which any console user can
// run or imitate, may put into the agent's logs. The first cUILogLinesPerMinute lines of a minute
// are written; the line after them is dropped with a notice, and the others of that minute are
// dropped without one. A minute starts with the first line after the last one ended, or at once
// when the clock went back.
#pragma once

#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t cUILogLinesPerMinute = 30;
// The most bytes of one line's text that are passed on.
inline constexpr std::size_t cUILogLineLimit = 4096;

class UILogLineBudget {
public:
    enum class Verdict { write, dropWithNotice, drop };

    // The verdict on one more line at `now`.
    Verdict Take(Instant now);

private:
    MinuteCount lines_;
};
