// The relevance types "integer set" and "string set": one registration bundle per element type
// (integers first) with the type, "+", "-", "*", "=", the two "contains", and the phrases
// "size", "element", "set", "union" and "intersection". Every result depends only on its
// operands.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/sets/InspectorSet.h"

namespace {

// The two namespace-scope objects at the end do the work: constructing each one passes pointers to
// the static set operations, the aggregator's methods and the iterator's methods to the
// registration templates. The three aggregate phrases share Initialize, FirstFinal and NextFinal
// and differ only in the step that takes one argument.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

template <class T>
class InspectorSetRegistration {
    using Set = InspectorSet<T>;
    using Aggregator = InspectorSetAggregator<T>;
    using Iterator = InspectorSetElementIterator<T>;

public:
    // Members are constructed in declaration order, so type comes before the operators and phrases
    // that take Set. "-" is bound to Difference and "*" to Intersection.
    InspectorSetRegistration()
        : plus(pure, &Set::Union), minus(pure, &Set::Difference), times(pure, &Set::Intersection),
          equal(pure, &Set::Equal), containsElement(pure, &Set::ContainsElement),
          containsSet(pure, &Set::ContainsSet), size("size", "sizes", &Set::Size, pure),
          element("element", "elements", &Iterator::Start, &Iterator::Finished, &Iterator::Next,
                  pure),
          set("set", "sets", &Aggregator::Initialize, &Aggregator::Collect, &Aggregator::FirstFinal,
              &Aggregator::NextFinal, pure),
          setUnion("union", "unions", &Aggregator::Initialize, &Aggregator::Union,
                   &Aggregator::FirstFinal, &Aggregator::NextFinal, pure),
          setIntersection("intersection", "intersections", &Aggregator::Initialize,
                          &Aggregator::Intersection, &Aggregator::FirstFinal,
                          &Aggregator::NextFinal, pure) {}

private:
    Type<Set, FingerprintingChoice::notFingerprinted> type;
    OperatorPlus<Set, Set, Set> plus;
    BinaryOperatorMinus<Set, Set, Set> minus;
    OperatorTimes<Set, Set, Set> times;
    RelationEqual<Set, Set> equal;
    // The right operand's type picks between the two: "contains" with an element is a binary
    // search, with a set an inclusion pass.
    RelationContains<Set, T> containsElement;
    RelationContains<Set, Set> containsSet;
    PropertyOfObject<integer, Set> size;
    IteratedPropertyOfObject<Iterator, T, Set> element;
    // Takes elements of type T and yields a Set; the two aggregates below take whole sets.
    AggregatePropertyOfObject<Aggregator, Set, T> set;
    AggregatePropertyOfObject<Aggregator, Set, Set> setUnion;
    AggregatePropertyOfObject<Aggregator, Set, Set> setIntersection;
};

// Objects in one source file are constructed in order of definition. No code refers to these two
// by name, so their construction is their whole effect.
const InspectorSetRegistration<integer> integerSets;
const InspectorSetRegistration<inspector_string> stringSets;

} // namespace
