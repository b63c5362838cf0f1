// The iterator of the integer progressions and the three world properties over it.
#include "relevance/inspectors/progressions/ArithmeticProgression.h"

#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"

namespace {

const ExceptionCopierRegistration<InvalidArithmeticProgressionStep> copier;

} // namespace

InvalidArithmeticProgressionStep::InvalidArithmeticProgressionStep()
    : ExceptionPL(U8("\"integers in\" step argument must not be 0")) {}

void arithmetic_progression::Start(std::int64_t first, std::int64_t last, std::int64_t by) {
    current = first;
    limit = last;
    step = by;
    exhausted = false;
}

void arithmetic_progression::Start1(const integer& last) {
    Start(0, last.Value(), last.Value() >= 0 ? 1 : -1);
}

void arithmetic_progression::Start2(const Pair& range) {
    const std::int64_t first = range.First().Value();
    const std::int64_t last = range.Second().Value();
    Start(first, last, last >= first ? 1 : -1);
}

void arithmetic_progression::Start3(const Triple& range) {
    if (range.Third().Value() == 0) throw InvalidArithmeticProgressionStep();
    Start(range.First().Value(), range.Second().Value(), range.Third().Value());
}

bool arithmetic_progression::Finished() const {
    if (exhausted) return true;
    return step > 0 ? current > limit : current < limit;
}

integer arithmetic_progression::Next() {
    if (Finished()) throw NoSuchObject();
    const integer value(current);
    if (CanAdd(current, step))
        current += step;
    else
        exhausted = true;
    return value;
}

namespace {

using Progression = arithmetic_progression;

const IteratedPropertyByIndexOfWorld<Progression, integer, integer>
    integersTo("integer to", "integers to", &Progression::Start1, &Progression::Finished1,
               &Progression::Next1, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<Progression, integer, Progression::Pair>
    integersIn("integer in", "integers in", &Progression::Start2, &Progression::Finished2,
               &Progression::Next2, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<Progression, integer, Progression::Triple>
    integersInBy("integer in", "integers in", &Progression::Start3, &Progression::Finished3,
                 &Progression::Next3, DependsOnlyOnParameters);

} // namespace
