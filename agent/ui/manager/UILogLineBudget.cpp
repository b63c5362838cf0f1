// Counting the user interfaces' log lines in minutes.
#include "agent/ui/manager/UILogLineBudget.h"

UILogLineBudget::Verdict UILogLineBudget::Take(Instant now) {
    const std::uint64_t taken = lines_.Count(now);
    if (taken <= cUILogLinesPerMinute) return Verdict::write;
    return taken == cUILogLinesPerMinute + 1 ? Verdict::dropWithNotice : Verdict::drop;
}
