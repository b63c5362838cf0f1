// The relevance type "bit set": casts to and from integers and strings, the padded string, the
// world properties that make sets from text and from one position, the single-bit test, the
// lowest and highest positions, shifts, set equality, containment, union, difference and
// intersection, and the iteration over the positions. Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/numeric/BitSet.h"

namespace {

using SetOp = bit_set (*)(const bit_set&, const bit_set&);
using Shift = bit_set (*)(const integer&, Of, const bit_set&);
// Connects the functions on bit sets to the phrases of the language. Each constant passes a phrase
// or an operator kind, a function and this fingerprint choice to a registration template, and the
// work happens in its constructor during static initialization. No other code here refers to the
// constants by name.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<bit_set, FingerprintingChoice::fingerprinted> bitsetType;
const Cast<bit_set, integer> bitsToInteger("integer", &BitSetAsInteger, pure);
// Two cast names share one function, so "as bit set" and "as bits" give the same result.
const Cast<integer, bit_set> integerToBits1("bit set", &IntegerAsBitSet, pure);
const Cast<integer, bit_set> integerToBits2("bits", &IntegerAsBitSet, pure);
const Cast<bit_set, inspector_string> bitsToString("string", &BitSetAsString, pure);
const Property<bit_set, inspector_string> paddedBitsString("padded string", "padded strings",
                                                           &PaddedBitsString, pure);
// The text is the index of a world property: "101" gives the set {0, 2}.
const NamedGlobalProperty<bit_set> stringToBits("bit set", "bit sets", &StringAsBitSet, pure);
// The phrase "bit" is registered twice. Without an object it makes a one-element set; of a bit
// set, further down, it tests a position.
const PropertyByIndexOfWorld<bit_set, integer> numberedBit("bit", "bits", &NumberedBit, pure);
const RelationEqual<bit_set, bit_set> bitSetEqual(pure);
// Both operands have the same type, so the compiler cannot catch a swap: BitSetContains takes the
// containing set first.
const RelationContains<bit_set, bit_set> bitSetContains(pure, &BitSetContains);
// The operator is overloaded, so its bare address is ambiguous; SetOp selects the version for two
// bit sets.
const OperatorPlus<bit_set, bit_set, bit_set> bitSetPlus(pure, SetOp(&operator+));
const BinaryOperatorMinus<bit_set, bit_set, bit_set> bitSetBinaryMinus(pure, SetOp(&operator-));
const OperatorTimes<bit_set, bit_set, bit_set> bitSetTimes(pure, SetOp(&operator*));
const Property<bit_set, integer> leastSignificantOneBit("least significant one bit",
                                                        "least significant one bits",
                                                        &LeastSignificantOneBit, pure);
const Property<bit_set, integer> mostSignificantOneBit("most significant one bit",
                                                       "most significant one bits",
                                                       &MostSignificantOneBit, pure);
// The template arguments are result, index and object. A right shift by 2 of {2, 3} gives {0, 1}.
const PropertyByIndexOfObject<bit_set, integer, bit_set> rightShift("right shift", "right shifts",
                                                                    Shift(&RightShift), pure);
const PropertyByIndexOfObject<bit_set, integer, bit_set> leftShift("left shift", "left shifts",
                                                                   Shift(&LeftShift), pure);
const PropertyByIndexOfObject<boolean, integer, bit_set> bit("bit", "bits", &Bit, pure);
// First and Next are passed as a pair because they share the position kept in a one_bit_iterator.
const IteratedPropertyOfObject<one_bit_iterator, integer, bit_set>
    oneBits("one bit", "one bits", &one_bit_iterator::First, &one_bit_iterator::Next, pure);

} // namespace
