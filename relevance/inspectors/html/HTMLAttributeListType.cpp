// The relevance type "html attribute list" and the aggregate "attr list" that makes its values.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/html/HTMLAttributeList.h"

namespace {

using Maker = html_attribute_list_maker;
using Pair = InspectorTuple2<inspector_string, inspector_string>;

const Type<html_attribute_list, FingerprintingChoice::notFingerprinted> attributeListType;
const AggregatePropertyOfObject<Maker, html_attribute_list, Pair>
    c("attr list", "attr lists", &Maker::Initialize, &Maker::Collect, &Maker::FirstFinal,
      &Maker::NextFinal, DependsOnlyOnParameters);

} // namespace
