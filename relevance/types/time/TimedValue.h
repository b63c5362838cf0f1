// TimedValue<T>: a boolean or integer value paired with the time range over which it holds. It
// is not a type of its own but the two-item tuple ( time range, T ) tagged "timed", so its items
// are reached through the engine's tuple access: item 0 is the range, item 1 the value. Like
// every tuple value it points at its items and owns neither: a timed value made by "*" points
// at the operator's operands and can be read as long as the engine keeps them.
//
// TimedValueRegistration<T> registers "*" between a time range and a T in both orders.
#pragma once

#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/types/time/TimeRange.h"

template <class T>
class TimedValue : public InspectorTuple2<time_range, T> {
public:
    using InspectorTuple2<time_range, T>::InspectorTuple2;

    // "timed( time range, boolean )", "timed( time range, integer )".
    static const char* TypeName();
};

inline constexpr char timedTag[] = "timed";

template <class T>
struct InspectorTypeName<TimedValue<T>>
    : JoinedTypeName<NamePiece<timedTag>, InspectorTypeName<InspectorTuple2<time_range, T>>> {};

template <class T>
const char* TimedValue<T>::TypeName() {
    return inspectorTypeNameOf<TimedValue<T>>;
}

template <class T>
class TimedValueRegistration {
public:
    TimedValueRegistration()
        : rangeTimesValue(DependsOnlyOnParameters, &RangeTimesValue),
          valueTimesRange(DependsOnlyOnParameters, &ValueTimesRange) {}

    // Both orders give the range as item 0 and the value as item 1, pointing at the operands.
    static TimedValue<T> RangeTimesValue(const time_range& range, const T& value) {
        return TimedValue<T>(range, value);
    }
    static TimedValue<T> ValueTimesRange(const T& value, const time_range& range) {
        return TimedValue<T>(range, value);
    }

private:
    OperatorTimes<time_range, T, TimedValue<T>> rangeTimesValue;
    OperatorTimes<T, time_range, TimedValue<T>> valueTimesRange;
};
