// The aggregators of the comparison bundles, over values of T compared with T's own "<":
//   extremum_aggregator<T, R>: the least and greatest value (Minimum, Maximum, or the pair
//     (minimum, maximum) as Extrema); of equal values the first one seen is kept. One result.
//   unique_value_aggregator<T>: the distinct values in ascending order, each with the number of
//     times it occurred.
// Both give no result (NoSuchObject) over no values. Their states are reused from one
// evaluation to the next and reset by Initialize.
#pragma once

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/WithMultiplicity.h"

#include <cstdint>
#include <map>
#include <optional>

// Orders values with the relevance "<" of their type (which may answer a boolean value type).
template <class T>
struct RelevanceLess {
    bool operator()(const T& a, const T& b) const { return static_cast<bool>(a < b); }
};

// R is the result type: T for the minimum or maximum, InspectorTuple2<T, T> for the extrema.
template <class T, class R>
class extremum_aggregator {
public:
    void Initialize() {
        minimum.reset();
        maximum.reset();
    }
    void Aggregate(Of, const T& value) {
        if (!minimum) {
            minimum.emplace(value);
            maximum.emplace(value);
            return;
        }
        if (static_cast<bool>(value < *minimum)) *minimum = value;
        if (static_cast<bool>(*maximum < value)) *maximum = value;
    }
    T Minimum() { return Seen().first; }
    T Maximum() { return Seen().second; }
    // The pair points into this state, which outlives the evaluation's results.
    InspectorTuple2<T, T> Extrema() {
        const auto [least, greatest] = Seen();
        return InspectorTuple2<T, T>(least, greatest);
    }
    [[noreturn]] R NextFinal() { throw NoSuchObject(); }

private:
    struct Bounds {
        const T& first;
        const T& second;
    };
    Bounds Seen() const {
        if (!minimum) throw NoSuchObject();
        return Bounds{*minimum, *maximum};
    }

    std::optional<T> minimum;
    std::optional<T> maximum;
};

template <class T>
class unique_value_aggregator {
public:
    void Initialize() {
        counts.clear();
        cursor = counts.end();
    }
    void Aggregate(Of, const T& value) { ++counts.try_emplace(value, 0).first->second; }
    WithMultiplicity<T> FirstFinal() {
        cursor = counts.begin();
        return Current();
    }
    WithMultiplicity<T> NextFinal() {
        if (cursor == counts.end()) throw NoSuchObject();
        ++cursor;
        return Current();
    }

private:
    using Counts = std::map<T, std::int64_t, RelevanceLess<T>>;

    WithMultiplicity<T> Current() const {
        if (cursor == counts.end()) throw NoSuchObject();
        return WithMultiplicity<T>(cursor->first, cursor->second);
    }

    Counts counts;
    typename Counts::iterator cursor = counts.end();
};
