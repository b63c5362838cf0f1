// The relevance type "binary operator" and its vocabulary: the world's binary operators (all,
// by symbol or name, by result type), their name, symbol and types, and the text form as the
// cast to "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/meta/BinaryOperator.h"

namespace {

using It = binary_operator_iterator;
using OperatorText = inspector_string (*)(const binary_operator&);
using OperatorName = inspector_string (*)(Of, const binary_operator&);
using OperatorType = inspector_type (*)(Of, const binary_operator&);

// Ties the query phrases to the functions of BinaryOperator.h by constructing one constant per
// phrase; the constants are not referred to again here. The iterated entries pair a First member
// with the Next member of the same filter, and the pairing matters because the iterator does not
// remember which filter it began with. The type itself is registered as not fingerprinted, and
// BinaryOperator.h accordingly declares no fingerprint operator for it.
const Type<binary_operator, FingerprintingChoice::notFingerprinted> binaryOperatorType;
const IteratedPropertyOfWorld<It, binary_operator> operators("binary operator", "binary operators",
                                                             &It::First, &It::Next,
                                                             DependsOnlyOnParameters);
// Shares its phrase with the entry above; the string index tells them apart, as in binary operator
// "+" against plain binary operators.
const IteratedPropertyByIndexOfWorld<It, binary_operator, inspector_string>
    operatorsNamed("binary operator", "binary operators", &It::FirstWithName, &It::NextWithName,
                   DependsOnlyOnParameters);
// The result type is an index here, not a direct object, so FirstReturning takes no Of parameter.
const IteratedPropertyByIndexOfWorld<It, binary_operator, inspector_type>
    operatorsReturning("binary operator returning", "binary operators returning",
                       &It::FirstReturning, &It::NextReturning, DependsOnlyOnParameters);
// The conversion to OperatorName spells out the expected signature, so the address names exactly
// one function.
const PropertyOfObject<inspector_string, binary_operator>
    name("name", "names", OperatorName(&name_of_operator), DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, binary_operator>
    symbol("symbol", "symbols", OperatorName(&symbol_of_operator), DependsOnlyOnParameters);
// result_type is also declared for casts and properties; the conversion selects the overload
// taking a binary_operator, whichever others are visible.
const PropertyOfObject<inspector_type, binary_operator>
    resultType("result type", "result types", OperatorType(&result_type), DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, binary_operator> leftOperandType("left operand type",
                                                                        "left operand types",
                                                                        &left_operand_type,
                                                                        DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, binary_operator> rightOperandType("right operand type",
                                                                         "right operand types",
                                                                         &right_operand_type,
                                                                         DependsOnlyOnParameters);
// asString is overloaded in the same way, hence the conversion to OperatorText.
const Cast<binary_operator, inspector_string> operatorAsString("string", OperatorText(&asString),
                                                               DependsOnlyOnParameters);

} // namespace
