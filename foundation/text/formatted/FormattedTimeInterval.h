// Time intervals as display text, in two forms:
//   short: "3 days", "01:02:03", "1 day, 00:00:01", "-00:01:30"
//   long:  "1 minute, 1 second", "2 days, 2 hours", "0 seconds", "-10 seconds"
// Whole seconds only: the microseconds left over are dropped, never rounded. Every word, the sign
// and every arrangement go through the formatter, so an override set can translate them.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/ObjectFormatter.h"

#include <cstdint>

enum class TimeIntervalForm { Short, Long };

// The text of an interval of `magnitude` microseconds, preceded by the context's wording of "-"
// when `negative`, in the given form; the patterns are looked up in `context`.
AutoUString<UTF8> MakeString(TimeIntervalForm form, bool negative, std::uint64_t magnitude,
                             const FormatOverrideContext& context);

// The short form, against the global override context. The most negative interval renders
// exactly: "-106751991 days, 04:00:54".
AutoUString<UTF8> FormattedShortTimeInterval(TimeInterval interval);
// The long form, against the global override context.
AutoUString<UTF8> FormattedLongTimeInterval(TimeInterval interval);

// The short form.
template <>
struct ObjectFormatter<TimeInterval> {
    AutoUString<UTF8> operator()(const TimeInterval& interval) const {
        return FormattedShortTimeInterval(interval);
    }
};
