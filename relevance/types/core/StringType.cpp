// The relevance type "string" and its vocabulary: the named world property "string", the
// numbered world property "character", "length", the byte-wise relations, concatenation with
// "&", and the casts to upper case, lower case and string. The casts to byte strings live with
// the byte-string type.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

using Copy = inspector_string (*)(const inspector_string&);

// These constants register the type and its vocabulary when they are constructed at start-up.
// Nothing else refers to them by name, so removing one compiles but takes its phrase out of the
// language.
const Type<inspector_string, FingerprintingChoice::fingerprinted> stringType;
// string_of is overloaded, and the Copy cast picks the version that takes an inspector_string. The
// string is the property's index here, not its direct object, so the text comes back unchanged.
const NamedGlobalProperty<inspector_string> stringOfText("string", "strings", Copy(&string_of),
                                                         DependsOnlyOnParameters);
// The number given as index goes to character_of, so an index above 255 yields no object.
const NumberedGlobalProperty<inspector_string> character("character", "characters", &character_of,
                                                         DependsOnlyOnParameters);
const Property<inspector_string, integer> length("length", "lengths", &length_of,
                                                 DependsOnlyOnParameters);
// The equality and order relations are given no function, while the three relations after them are
// passed theirs explicitly.
const RelationEqual<inspector_string, inspector_string> equal(DependsOnlyOnParameters);
const RelationLess<inspector_string, inspector_string> less(DependsOnlyOnParameters);
const RelationLessOrEqual<inspector_string, inspector_string> lessOrEqual(DependsOnlyOnParameters);
const RelationStartsWith<inspector_string, inspector_string> startsWith(DependsOnlyOnParameters,
                                                                        &StartsWith);
const RelationEndsWith<inspector_string, inspector_string> endsWith(DependsOnlyOnParameters,
                                                                    &EndsWith);
const RelationContains<inspector_string, inspector_string> contains(DependsOnlyOnParameters,
                                                                    &Contains);
// The template arguments are the two operands' types and the result's, matching Concatenate's
// signature.
const OperatorConcatenate<inspector_string, inspector_string, inspector_string>
    concatenate(DependsOnlyOnParameters, &Concatenate);
// A cast's name need not be a type's name: "uppercase" and "lowercase" both go from string to
// string, and the name alone tells them from the "string" cast.
const Cast<inspector_string, inspector_string> uppercase("uppercase", &AsUppercase,
                                                         DependsOnlyOnParameters);
const Cast<inspector_string, inspector_string> lowercase("lowercase", &AsLowercase,
                                                         DependsOnlyOnParameters);
// The identity cast lets "as string" be written on a value that is a string already. It uses
// AsString, while the world property uses string_of; both return their argument.
const Cast<inspector_string, inspector_string> asString("string", Copy(&AsString),
                                                        DependsOnlyOnParameters);

} // namespace
