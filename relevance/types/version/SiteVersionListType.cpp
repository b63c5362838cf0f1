// The relevance type "site version list": made from text by the world property and the cast,
// printed by the cast to "string", compared and aggregated by the comparable bundle, tested with
// "contains" and taken apart with "component". Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/version/SiteVersionList.h"

namespace {

using List = SiteVersionList;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<List, FingerprintingChoice::notFingerprinted> siteVersionListType;
// "=", "<", "<=", "unique values" with "site version list with multiplicity", "minimum",
// "maximum" and "extrema".
const ComparableInspectorRegistration<List> comparable(pure);
const RelationContains<List, List> contains(pure, &Contains);
const Cast<List, inspector_string> castToString("string", &SiteVersionListToString, pure);
const Cast<inspector_string, List> castFromString("site version list", &StringToSiteVersionList,
                                                  pure);
const NamedGlobalProperty<List> ofText("site version list", "site version lists",
                                       &StringToSiteVersionList, pure);
const Prop component("component", "components", &SiteVersionListComponent, pure);

} // namespace
