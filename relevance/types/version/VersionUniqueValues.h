// The "unique values" aggregate of versions. The version order is not a strict weak order
// (1.2 = 1.2.3 and 1.2 = 1.2.4, yet 1.2.3 < 1.2.4), so versions cannot key an ordered map: the
// distinct versions are kept in a list in ascending order of arrival, a new version adding one to
// the count of the first entry it equals (which keeps its version), or else inserted before the
// first entry it is less than. Included by InspectorVersion.h, so that every use of the aggregate
// over versions sees this form.
#pragma once

#include "relevance/engine/templates/ListedUniqueValues.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/types/version/InspectorVersion.h"

template <>
class unique_value_aggregator<inspector_version>
    : public listed_unique_value_aggregator<inspector_version, JoinsWhenEqual<inspector_version>> {
};
