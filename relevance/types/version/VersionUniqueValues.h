// The "unique values" aggregate of versions. The version order is not a strict weak order
// (1.2 = 1.2.3 and 1.2 = 1.2.4, yet 1.2.3 < 1.2.4), so versions cannot key an ordered map: its
// searches would depend on the shape of the tree, and its invariants would not hold. Here the
// distinct versions are kept in a list in ascending order of arrival: a new version adds one to
// the count of the first entry it equals (which keeps its version), or else is inserted before
// the first entry it is less than. Included by InspectorVersion.h, so that every use of the
// aggregate over versions sees this form.
#pragma once

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/engine/templates/WithMultiplicity.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <>
class unique_value_aggregator<inspector_version> {
public:
    void Initialize() {
        entries.clear();
        cursor = 0;
    }
    void Aggregate(Of, const inspector_version& value) {
        for (Entry& entry : entries) {
            if (static_cast<bool>(value == entry.first)) {
                ++entry.second;
                return;
            }
        }
        auto position = entries.begin();
        while (position != entries.end() && !static_cast<bool>(value < position->first))
            ++position;
        entries.emplace(position, value, 1);
    }
    WithMultiplicity<inspector_version> FirstFinal() {
        cursor = 0;
        return Current();
    }
    WithMultiplicity<inspector_version> NextFinal() {
        if (cursor >= entries.size()) throw NoSuchObject();
        ++cursor;
        return Current();
    }

private:
    using Entry = std::pair<inspector_version, std::int64_t>;

    WithMultiplicity<inspector_version> Current() const {
        if (cursor >= entries.size()) throw NoSuchObject();
        return WithMultiplicity<inspector_version>(entries[cursor].first, entries[cursor].second);
    }

    std::vector<Entry> entries;
    std::size_t cursor = 0;
};
