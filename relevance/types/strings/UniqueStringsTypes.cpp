// The relevance type "string with multiplicity", the aggregate "unique value" of strings that
// yields it, and its "multiplicity".
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/strings/UniqueStrings.h"

namespace {

const DerivedType<StringWithMultiplicity, inspector_string, FingerprintingChoice::notFingerprinted>
    stringWithMultiplicity;
const AggregatePropertyOfObject<unique_strings, StringWithMultiplicity, inspector_string>
    uniquex("unique value", "unique values", &unique_strings::Initialize,
            &unique_strings::Aggregate, &unique_strings::FirstFinal, &unique_strings::NextFinal,
            DependsOnlyOnParameters);
const PropertyOfObject<integer, StringWithMultiplicity>
    multiplicity("multiplicity", "multiplicities", &Multiplicity, DependsOnlyOnParameters);

} // namespace
