// The aggregate property "sum" of time intervals and its state. The overflow test runs before
// each addition, so no signed addition ever overflows.
#include "relevance/types/time/TimeIntervalSum.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/AggregateRegistration.h"

void time_interval_sum::Initialize() {
    total = 0;
    overflowed = false;
}

void time_interval_sum::Add(Of, const time_interval& interval) {
    if (overflowed) return;
    const std::int64_t microseconds = (interval / microsecond_of()).Value();
    if (!CanAdd(total, microseconds)) {
        overflowed = true;
        return;
    }
    total += microseconds;
}

time_interval time_interval_sum::FirstFinal() {
    if (overflowed) throw NoSuchObject();
    return integer(total) * microsecond_of();
}

time_interval time_interval_sum::NextFinal() {
    throw NoSuchObject();
}

namespace {

const AggregatePropertyOfObject<time_interval_sum, time_interval, time_interval>
    sum("sum", "sums", &time_interval_sum::Initialize, &time_interval_sum::Add,
        &time_interval_sum::FirstFinal, &time_interval_sum::NextFinal, DependsOnlyOnParameters);

} // namespace
