// "conjunction" and "disjunction" of booleans.
#include "relevance/inspectors/aggregates/BooleanAggregates.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/AggregateRegistration.h"

boolean boolean_aggregate::FirstInitialForConjunction() {
    start = result = true;
    throw NoSuchObject();
}

boolean boolean_aggregate::FirstInitialForDisjunction() {
    start = result = false;
    throw NoSuchObject();
}

boolean boolean_aggregate::NextInitial() {
    throw NoSuchObject();
}

boolean boolean_aggregate::First(Of, const boolean& value) {
    if (result == start) result = static_cast<bool>(value);
    throw NoSuchObject();
}

boolean boolean_aggregate::Next(Of, const boolean&) {
    throw NoSuchObject();
}

boolean boolean_aggregate::FirstFinal() {
    return boolean(result);
}

boolean boolean_aggregate::NextFinal() {
    throw NoSuchObject();
}

namespace {

using Aggregate = boolean_aggregate;

const IteratedAggregatePropertyOfObject<Aggregate, boolean, boolean>
    conjunction("conjunction", "conjunctions", &Aggregate::FirstInitialForConjunction,
                &Aggregate::NextInitial, &Aggregate::First, &Aggregate::Next,
                &Aggregate::FirstFinal, &Aggregate::NextFinal, DependsOnlyOnParameters);
const IteratedAggregatePropertyOfObject<Aggregate, boolean, boolean>
    disjunction("disjunction", "disjunctions", &Aggregate::FirstInitialForDisjunction,
                &Aggregate::NextInitial, &Aggregate::First, &Aggregate::Next,
                &Aggregate::FirstFinal, &Aggregate::NextFinal, DependsOnlyOnParameters);

} // namespace
