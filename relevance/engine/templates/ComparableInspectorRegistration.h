// The registration bundles of value types, one file-static object each:
//   UniqueValuesInspectorRegistration<T>: the type "N with multiplicity" (WithMultiplicity<T>,
//     derived from T), the aggregate "unique value"/"unique values" of T yielding it, and its
//     "multiplicity"/"multiplicities" (an integer).
//   ComparableInspectorRegistration<T>: "=", "<" and "<=" of two T with T's own operators,
//     everything of the unique-values bundle, and the aggregates "minimum"/"minima",
//     "maximum"/"maxima" (yielding T) and "extrema"/"extremas" (yielding the tuple
//     "( N, N )" of the minimum and the maximum).
// Every registration of a bundle takes the bundle's fingerprint function.
//
//   ComparableInspectorRegistration<integer> comparable(DependsOnlyOnParameters);
#pragma once

#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/engine/templates/WithMultiplicity.h"

template <class T>
class UniqueValuesInspectorRegistration {
public:
    explicit UniqueValuesInspectorRegistration(FingerprintFunction fingerprint = UnknownDependency)
        : unique("unique value", "unique values", &Aggregator::Initialize, &Aggregator::Aggregate,
                 &Aggregator::FirstFinal, &Aggregator::NextFinal, fingerprint),
          multiplicity("multiplicity", "multiplicities", &Multiplicity, fingerprint) {}

    static EngineInteger Multiplicity(Of, const WithMultiplicity<T>& value) {
        return EngineInteger{value.Multiplicity()};
    }

private:
    using Aggregator = unique_value_aggregator<T>;

    DerivedType<WithMultiplicity<T>, T, FingerprintingChoice::notFingerprinted> type;
    AggregatePropertyOfObject<Aggregator, WithMultiplicity<T>, T> unique;
    PropertyOfObject<EngineInteger, WithMultiplicity<T>> multiplicity;
};

template <class T>
class ComparableInspectorRegistration {
public:
    explicit ComparableInspectorRegistration(FingerprintFunction fingerprint)
        : equal(fingerprint), less(fingerprint), lessOrEqual(fingerprint), unique(fingerprint),
          minimum("minimum", "minima", &Single::Initialize, &Single::Aggregate, &Single::Minimum,
                  &Single::NextFinal, fingerprint),
          maximum("maximum", "maxima", &Single::Initialize, &Single::Aggregate, &Single::Maximum,
                  &Single::NextFinal, fingerprint),
          extrema("extrema", "extremas", &Pair::Initialize, &Pair::Aggregate, &Pair::Extrema,
                  &Pair::NextFinal, fingerprint) {}

private:
    using Single = extremum_aggregator<T, T>;
    using Pair = extremum_aggregator<T, InspectorTuple2<T, T>>;

    RelationEqual<T, T> equal;
    RelationLess<T, T> less;
    RelationLessOrEqual<T, T> lessOrEqual;
    UniqueValuesInspectorRegistration<T> unique;
    AggregatePropertyOfObject<Single, T, T> minimum;
    AggregatePropertyOfObject<Single, T, T> maximum;
    AggregatePropertyOfObject<Pair, InspectorTuple2<T, T>, T> extrema;
};
