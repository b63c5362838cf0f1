// Tuple comparisons: each member compared with its own type's operator, from the first member
// on, the rest of the tuple through the rest type's tuple comparison.
#include "relevance/engine/registry/TupleBinaryOperatorDefinition.h"

#include "relevance/engine/registry/GuardType.h"

#include <cstdint>

namespace {

// Calls a comparison that yields a boolean and reads its byte.
bool Compare(const BinaryAccessor& comparison, const void* left, const void* right) {
    // One byte, because the comparison must store a relevance boolean; SetUp refuses accessors
    // with another result type for this reason. Starting from 0 makes a getter that stores nothing
    // count as false.
    std::uint8_t result = 0;
    comparison.CallGetter(&result, left, right);
    return result != 0;
}

} // namespace

TupleBinaryOperatorDefinition::Comparison
TupleBinaryOperatorDefinition::ComparisonFor(BinaryOperatorID id) {
    // Ids other than the three comparisons fall through to Equal, but SetUp returns before
    // installing anything for them.
    if (id == BinaryOperatorID::lessThan) return &TupleBinaryOperatorDefinition::Less;
    if (id == BinaryOperatorID::lessThanOrEqual) return &TupleBinaryOperatorDefinition::LessOrEqual;
    return &TupleBinaryOperatorDefinition::Equal;
}

// The accessor carries this object's address and the published array carries the accessor's, so
// the definition must not move once built. The operand and result types are filled in only when
// SetUp succeeds.
TupleBinaryOperatorDefinition::TupleBinaryOperatorDefinition(BinaryOperatorID id)
    : id(id), comparison(ComparisonFor(id)) {
    accessor.fingerprint = &DependsOnlyOnParameters;
    accessor.function = &GenericGetter;
    accessor.userData = this;
    accessor.id = id;
    published[0] = &accessor;
}

void TupleBinaryOperatorDefinition::SetUp(GuardType& tuple, const GuardType& boolean) {
    if (setUp) return;
    // Set before the lookups, so a failure is final. When the rest is a tuple, its comparison must
    // therefore be findable before this runs for the longer tuple.
    setUp = true;
    if (id != BinaryOperatorID::equal && id != BinaryOperatorID::lessThan &&
        id != BinaryOperatorID::lessThanOrEqual)
        return;
    const GuardType* first = tuple.FirstMemberType();
    const GuardType* rest = tuple.RestType();
    if (first == nullptr || rest == nullptr) return;
    // A member type without the comparison: the tuple type has none either.
    const BinaryAccessor* restComparison = nullptr;
    // After the last member the rest is no tuple: restComparison stays null, and the comparisons
    // take a null tail to mean that the first member decides alone.
    if (rest->IsTuple()) {
        restComparison = rest->FindBinaryOperator(id, *rest);
        if (restComparison == nullptr) return;
    }
    const BinaryAccessor* firstComparison = first->FindBinaryOperator(id, *first);
    if (firstComparison == nullptr) return;
    // The results are read as booleans: anything else would be read out of its storage.
    if (firstComparison->resultType != &boolean) return;
    if (restComparison != nullptr && restComparison->resultType != &boolean) return;
    // Nothing is stored before every check has passed, so an early return leaves the tuple type as
    // it was.
    head = firstComparison;
    tail = restComparison;
    accessor.resultType = &boolean;
    accessor.leftType = &tuple;
    accessor.rightType = &tuple;
    tuple.SetBinaryOperators(id, published);
    installed = true;
}

void TupleBinaryOperatorDefinition::GenericGetter(void* out, const void* left, const void* right,
                                                  const void* definition) {
    if (out == nullptr) return;
    const auto& self = *static_cast<const TupleBinaryOperatorDefinition*>(definition);
    const bool result =
        self.GetResult(*static_cast<const TupleNode*>(left), *static_cast<const TupleNode*>(right));
    *static_cast<std::uint8_t*>(out) = result ? 1 : 0;
}

bool TupleBinaryOperatorDefinition::GetResult(const TupleNode& p, const TupleNode& q) const {
    return (this->*comparison)(p, q);
}

bool TupleBinaryOperatorDefinition::Head(const void* p, const void* q) const {
    return Compare(*head, p, q);
}

// Callers test tail for null first; a last member has no tail to call.
bool TupleBinaryOperatorDefinition::Tail(const void* p, const void* q) const {
    return Compare(*tail, p, q);
}

bool TupleBinaryOperatorDefinition::Equal(const TupleNode& p, const TupleNode& q) const {
    if (!Head(p.first, q.first)) return false;
    return tail == nullptr || Tail(p.rest, q.rest);
}

// Uses only the members' "<", asked both ways round. (1, 5) < (2, 0) is true at once; (2, 0) < (1,
// 5) fails on the second question; (1, 2) < (1, 3) ties on 1, and the rest decides. A tie on the
// last member gives false.
bool TupleBinaryOperatorDefinition::Less(const TupleNode& p, const TupleNode& q) const {
    if (Head(p.first, q.first)) return true;
    if (Head(q.first, p.first)) return false;
    return tail != nullptr && Tail(p.rest, q.rest);
}

// Here head is "<=", so a tie shows as both directions holding. (1, 9) <= (2, 0) is true because 2
// <= 1 fails; (1, 9) <= (1, 3) ties, and 9 <= 3 makes it false. A tie on the last member gives
// true.
bool TupleBinaryOperatorDefinition::LessOrEqual(const TupleNode& p, const TupleNode& q) const {
    if (!Head(p.first, q.first)) return false;
    if (!Head(q.first, p.first)) return true;
    return tail == nullptr || Tail(p.rest, q.rest);
}
