// The relevance type "cast" and its vocabulary: the world's casts (all, by name, by result
// type), the casts from a type, a cast's name and types, and the text form as the cast to
// "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/meta/InspectorCast.h"

namespace {

using It = inspector_cast_iterator;
using CastText = inspector_string (*)(const inspector_cast&);
using CastType = inspector_type (*)(Of, const inspector_cast&);

// Makes casts themselves available to queries by constructing one constant for each phrase. Walks
// go through inspector_cast_iterator, with the First and Next members of one filter always
// registered together, and the values they yield are the objects of the name, type and text
// entries below.
const Type<inspector_cast, FingerprintingChoice::notFingerprinted> castType;
const IteratedPropertyOfWorld<It, inspector_cast> casts("cast", "casts", &It::First, &It::Next,
                                                        DependsOnlyOnParameters);
// Same phrase as the plain walk, chosen by the presence of a string index.
const IteratedPropertyByIndexOfWorld<It, inspector_cast, inspector_string>
    castsNamed("cast", "casts", &It::FirstWithName, &It::NextWithName, DependsOnlyOnParameters);
// The source type is the direct object, so FirstFrom and NextFrom take an Of parameter that the
// index forms lack.
const IteratedPropertyOfObject<It, inspector_cast, inspector_type>
    castsFrom("cast from", "casts from", &It::FirstFrom, &It::NextFrom, DependsOnlyOnParameters);
// Here the type is an index, so the phrase has no "of".
const IteratedPropertyByIndexOfWorld<It, inspector_cast, inspector_type>
    castsReturning("cast returning", "casts returning", &It::FirstReturning, &It::NextReturning,
                   DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, inspector_cast> name("name", "names", &name_of_cast,
                                                              DependsOnlyOnParameters);
// CastType picks the overload for inspector_cast, as operand and result accessors exist under
// shared names.
const PropertyOfObject<inspector_type, inspector_cast>
    operandType("operand type", "operand types", CastType(&operand_type), DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, inspector_cast>
    resultType("result type", "result types", CastType(&result_type), DependsOnlyOnParameters);
const Cast<inspector_cast, inspector_string> castAsString("string", CastText(&asString),
                                                          DependsOnlyOnParameters);

} // namespace
