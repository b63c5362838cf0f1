// The relevance type "rope" and its vocabulary: the "rope" world property, "&" with strings and
// ropes, "contains", "length" and the "string" cast.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/rope/Rope.h"

namespace {

using Text = inspector_string;

const Type<rope, FingerprintingChoice::notFingerprinted> rope_type;
const NamedGlobalProperty<rope> makeRope("rope", "ropes", &rope_of, DependsOnlyOnParameters);
const OperatorConcatenate<rope, Text, rope> concatenate1(DependsOnlyOnParameters, &Concatenate);
const OperatorConcatenate<Text, rope, rope> concatenate2(DependsOnlyOnParameters, &Concatenate);
const OperatorConcatenate<rope, rope, rope> concatenate3(DependsOnlyOnParameters, &Concatenate);
const RelationContains<rope, Text>
    contains(DependsOnlyOnParameters,
             static_cast<boolean (*)(const rope&, const Text&)>(&Contains));
const Property<rope, integer> getLength("length", "lengths", &length_of, DependsOnlyOnParameters);
const Cast<rope, Text> ropeToString("string", &AsString, DependsOnlyOnParameters);

} // namespace
