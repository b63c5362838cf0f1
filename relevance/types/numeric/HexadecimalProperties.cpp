// The hexadecimal vocabulary of relevance: the world properties "hexadecimal integer" and
// "hexadecimal string" that read hexadecimal text, and the casts "hexadecimal" of integers,
// strings and byte strings. Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/numeric/Hexadecimal.h"

namespace {

using IntegerText = inspector_string (*)(const integer&);
using StringText = inspector_string (*)(const inspector_string&);
using BytesText = inspector_string (*)(const binary_string&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const NamedGlobalProperty<integer> makeIntegerFromHexString("hexadecimal integer",
                                                            "hexadecimal integers",
                                                            &integer_of_hexadecimal, pure);
const NamedGlobalProperty<inspector_string> makeStringFromHexString("hexadecimal string",
                                                                    "hexadecimal strings",
                                                                    &string_of_hexadecimal, pure);
const Cast<integer, inspector_string>
    castHexadecimalToString("hexadecimal", IntegerText(&AsHexadecimalString), pure);
const Cast<inspector_string, inspector_string>
    xcastHexadecimalToString("hexadecimal", StringText(&AsHexadecimalString), pure);
const Cast<binary_string, inspector_string>
    castBinaryHexadecimalToString("hexadecimal", BytesText(&AsHexadecimalString), pure);

} // namespace
