// The relevance type "unary operator" and its vocabulary: the world's unary operators (all, by
// symbol or name, by result type), their name, symbol and types, and the text form as the cast
// to "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/meta/UnaryOperator.h"

namespace {

using It = unary_operator_iterator;
using OperatorText = inspector_string (*)(const unary_operator&);
using OperatorName = inspector_string (*)(Of, const unary_operator&);
using OperatorType = inspector_type (*)(Of, const unary_operator&);

const Type<unary_operator, FingerprintingChoice::notFingerprinted> unaryOperatorType;
const IteratedPropertyOfWorld<It, unary_operator>
    operators("unary operator", "unary operators", &It::First, &It::Next, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<It, unary_operator, inspector_string>
    operatorsNamed("unary operator", "unary operators", &It::FirstWithName, &It::NextWithName,
                   DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<It, unary_operator, inspector_type>
    operatorsReturning("unary operator returning", "unary operators returning",
                       &It::FirstWithResult, &It::NextWithResult, DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, unary_operator>
    name("name", "names", OperatorName(&name_of_operator), DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, unary_operator>
    symbol("symbol", "symbols", OperatorName(&symbol_of_operator), DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, unary_operator>
    resultType("result type", "result types", OperatorType(&result_type), DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, unary_operator> operandType("operand type", "operand types",
                                                                   OperatorType(&operand_type),
                                                                   DependsOnlyOnParameters);
const Cast<unary_operator, inspector_string> operatorAsString("string", OperatorText(&asString),
                                                              DependsOnlyOnParameters);

} // namespace
