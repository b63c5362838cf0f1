// The aggregate property "sum" of integers and its state. The overflow test runs before each
// addition, so no signed addition ever overflows.
#include "relevance/types/numeric/IntegerSum.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/AggregateRegistration.h"

void integer_sum::Initialize() {
    sum = 0;
    overflow = false;
}

void integer_sum::Add(Of, const integer& value) {
    if (overflow) return;
    if (!CanAdd(sum, value.Value())) {
        overflow = true;
        return;
    }
    sum += value.Value();
}

integer integer_sum::FirstFinal() {
    if (overflow) throw NoSuchObject();
    return integer(sum);
}

integer integer_sum::NextFinal() {
    throw NoSuchObject();
}

namespace {

const AggregatePropertyOfObject<integer_sum, integer, integer>
    sum("sum", "sums", &integer_sum::Initialize, &integer_sum::Add, &integer_sum::FirstFinal,
        &integer_sum::NextFinal, DependsOnlyOnParameters);

} // namespace
