// The relevance type "hertz": the unit frequencies, the comparisons and aggregates, arithmetic
// with frequencies and integers, the absolute value, the extreme frequencies and the string
// form. There is no cast from a string. Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/numeric/Hertz.h"

namespace {

using FrequencyOp = hertz (*)(const hertz&, const hertz&);
using Unary = hertz (*)(const hertz&);
using Scale = hertz (*)(const hertz&, const integer&);
using ScaleLeft = hertz (*)(const integer&, const hertz&);
using Ratio = integer (*)(const hertz&, const hertz&);
using ToText = inspector_string (*)(const hertz&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<hertz, FingerprintingChoice::fingerprinted> hertzType;
const GlobalProperty<hertz> oneHertz("hz", "hzs", &hertz_of, pure);
const GlobalProperty<hertz> kilohertz("khz", "khzs", &kilohz_of, pure);
const GlobalProperty<hertz> megahertz("mhz", "mhzs", &megahz_of, pure);
const GlobalProperty<hertz> gigahertz("ghz", "ghzs", &gigahz_of, pure);
// "=", "<", "<=", "unique values" with "hertz with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<hertz> comparable(pure);
const Cast<hertz, inspector_string> castToString("string", ToText(&AsString), pure);
const UnaryOperatorMinus<hertz, hertz> unaryMinus(pure, Unary(&operator-));
const OperatorPlus<hertz, hertz, hertz> add(pure, FrequencyOp(&operator+));
const BinaryOperatorMinus<hertz, hertz, hertz> subtract(pure, FrequencyOp(&operator-));
const OperatorTimes<hertz, integer, hertz> multiply1(pure, Scale(&operator*));
const OperatorTimes<integer, hertz, hertz> multiply2(pure, ScaleLeft(&operator*));
const OperatorDivide<hertz, hertz, integer> divide1(pure, Ratio(&operator/));
const OperatorDivide<hertz, integer, hertz> divide2(pure, Scale(&operator/));
const OperatorModulo<hertz, hertz, hertz> modulo(pure, FrequencyOp(&operator%));
const Property<hertz, hertz> absoluteValue("absolute value", "absolute values",
                                           Unary(&absolute_value_of), pure);
const GlobalProperty<hertz> greatest("greatest hz", "greatest hzs", &greatest_hertz_of, pure);
const GlobalProperty<hertz> least("least hz", "least hzs", &least_hertz_of, pure);

} // namespace
