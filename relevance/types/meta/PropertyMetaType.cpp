// The relevance type "property" and its vocabulary: the iterated properties that list the
// registered properties (all, by name, of a type, returning a type), what a property tells of
// itself, and its text form as the cast to "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/meta/InspectorProperty.h"

namespace {

using It = inspector_property_iterator;
using PropertyText = inspector_string (*)(const inspector_property&);
using PropertyType = inspector_type (*)(Of, const inspector_property&);

const Type<inspector_property, FingerprintingChoice::notFingerprinted> propertyType;

const IteratedPropertyOfWorld<It, inspector_property>
    properties("property", "properties", &It::First, &It::Next, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<It, inspector_property, inspector_string>
    propertiesNamed("property", "properties", &It::FirstWithName, &It::NextWithName,
                    DependsOnlyOnParameters);
const IteratedPropertyOfObject<It, inspector_property, inspector_type>
    propertiesOfType("property", "properties", &It::FirstWithDirectObject,
                     &It::NextWithDirectObject, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfObject<It, inspector_property, inspector_string, inspector_type>
    propertiesNamedOfType("property", "properties", &It::FirstWithNameAndDirectObject,
                          &It::NextWithNameAndDirectObject, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfWorld<It, inspector_property, inspector_type>
    propertiesReturning("property returning", "properties returning", &It::FirstWithResult,
                        &It::NextWithResult, DependsOnlyOnParameters);
const IteratedPropertyByIndexOfObject<It, inspector_property, inspector_type, inspector_type>
    propertiesOfTypeReturning("property returning", "properties returning",
                              &It::FirstWithResultAndDirectObject,
                              &It::NextWithResultAndDirectObject, DependsOnlyOnParameters);

const PropertyOfObject<inspector_string, inspector_property>
    singularName("singular name", "singular names", &singular_name_of_property,
                 DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, inspector_property>
    pluralName("plural name", "plural names", &plural_name_of_property, DependsOnlyOnParameters);
const PropertyOfObject<inspector_string, inspector_property>
    usualName("usual name", "usual names", &usual_name_of_property, DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, inspector_property>
    resultType("result type", "result types", PropertyType(&result_type), DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, inspector_property>
    indexType("index type", "index types", &index_type, DependsOnlyOnParameters);
const PropertyOfObject<inspector_type, inspector_property>
    directObjectType("direct object type", "direct object types", &direct_object_type,
                     DependsOnlyOnParameters);
const PropertyOfObject<boolean, inspector_property>
    isMultivalued("multivalued", "multivalueds", &multivalued, DependsOnlyOnParameters);
const PropertyOfObject<boolean, inspector_property> dependencyKnown("dependency known",
                                                                    "dependencies known",
                                                                    &dependency_known,
                                                                    DependsOnlyOnParameters);

const Cast<inspector_property, inspector_string> propertyAsString("string", PropertyText(&asString),
                                                                  DependsOnlyOnParameters);

} // namespace
