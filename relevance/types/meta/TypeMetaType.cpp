// The relevance type "type" and its vocabulary: the named world property "type", equality, the
// world's "types", a type's "name", "size" and "parent", and the cast to "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/meta/InspectorType.h"

namespace {

using TypeText = inspector_string (*)(const inspector_type&);

const Type<inspector_type, FingerprintingChoice::notFingerprinted> typeType;
const NamedGlobalProperty<inspector_type> typeOfName("type", "types", &type_by_name,
                                                     DependsOnlyOnParameters);
const RelationEqual<inspector_type, inspector_type> equal(DependsOnlyOnParameters);
const IteratedPropertyOfWorld<inspector_type_iterator, inspector_type>
    types("type", "types", &inspector_type_iterator::First, &inspector_type_iterator::Next,
          DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, inspector_type> name("name", "names", &name_of_type,
                                                              DependsOnlyOnParameters);
const PropertyOfObject<integer, inspector_type> size("size", "sizes", &size_of_type,
                                                     DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, inspector_type> parent("parent", "parents", &parent_of_type,
                                                              DependsOnlyOnParameters);
const Cast<inspector_type, inspector_string> typeAsString("string", TypeText(&asString),
                                                          DependsOnlyOnParameters);

} // namespace
