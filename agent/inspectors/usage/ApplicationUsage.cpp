// The relevance "application usage" of a named application: its usage events turned into timed
// integers, each the number of the application's processes that ran between two consecutive
// distinct event times. Events at one instant are merged into the count before a value is made.
#include "agent/inspectors/usage/ApplicationEventStream.h"

#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimedValue.h"

#include <cstdint>
#include <new>
#include <optional>

namespace {

// The timed value from `from` to `to` (in either order) with `count`, in the evaluation's memory.
TimedValue<integer> TimedCount(const Instant& from, const Instant& to, std::uint32_t count) {
    const auto* range = ::new (Allocate_Inspector_Memory(sizeof(time_range)))
        time_range(AsMoment(from), AsMoment(to));
    const auto* value = ::new (Allocate_Inspector_Memory(sizeof(integer))) integer(count);
    return TimedValue<integer>(*range, *value);
}

class application_usage {
public:
    void Start(const inspector_string&) {
        events.Reset();
        count = 0;
        previousTime = Instant();
    }
    // Loads the next event, which Next then handles.
    bool Finished(const inspector_string& name) { return !events.Fetch(name); }
    TimedValue<integer> Next(const inspector_string& name) {
        RefuseDuringContentRelevance(false);
        if (dynamic_cast<const InspectorProcessTableContext*>(Get_Generic_Inspector_Context()) ==
            nullptr)
            throw NoInspectorContext();
        for (;;) {
            if (const std::optional<TimedValue<integer>> value = Handle(events.Event()))
                return *value;
            if (!events.Fetch(name)) throw NoSuchObject();
        }
    }

private:
    // The value the event ends, if it ends one; the count and the previous time move on.
    std::optional<TimedValue<integer>> Handle(const ExecutionEvent& event) {
        const Instant& time = event.time;
        switch (event.kind) {
        case ExecutionEvent::SamplingStart:
            previousTime = time;
            count = 0;
            return std::nullopt;
        case ExecutionEvent::ProgramStart:
            return Step(time, count, count + 1);
        case ExecutionEvent::ProgramEnd:
            // A process that was running before the sampling began ends with the count at 0:
            // the count stays at 0 rather than wrap.
            return Step(time, count, count == 0 ? 0 : count - 1);
        case ExecutionEvent::SamplingEnd:
            if (time == previousTime) return std::nullopt;
            return Step(time, 0, 0);
        default:
            return std::nullopt;
        }
    }
    // At the previous time only the count changes; otherwise the time since the previous event
    // is a value of `produced` processes.
    std::optional<TimedValue<integer>> Step(const Instant& time, std::uint32_t produced,
                                            std::uint32_t next) {
        const bool sameTime = time == previousTime;
        std::optional<TimedValue<integer>> value;
        if (!sameTime) value = TimedCount(previousTime, time, produced);
        count = next;
        previousTime = time;
        return value;
    }

    ApplicationEventStream events;
    std::uint32_t count = 0;
    Instant previousTime;
};

const IteratedPropertyByIndexOfWorld<application_usage, TimedValue<integer>, inspector_string>
    usages("application usage", "application usages", &application_usage::Start,
           &application_usage::Finished, &application_usage::Next);

} // namespace
