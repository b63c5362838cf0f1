// Counting the user interfaces' log lines in minutes.
#include "agent/ui/manager/UILogLineBudget.h"

UILogLineBudget::Verdict UILogLineBudget::Take(Instant now) {
    if (!minuteStart_ || now < *minuteStart_ || now - *minuteStart_ >= TimeInterval::Minute()) {
        minuteStart_ = now;
        taken_ = 0;
    }
    ++taken_;
    if (taken_ <= cUILogLinesPerMinute) return Verdict::write;
    return taken_ == cUILogLinesPerMinute + 1 ? Verdict::dropWithNotice : Verdict::drop;
}
