// listed_unique_value_aggregator<T, Joins>: the "unique values" aggregate for value types whose
// "<" is no strict weak order, so that their values cannot key an ordered map (its searches would
// depend on the shape of the tree and its invariants would not hold). The distinct values are
// kept in a list: a new value adds one to the count of the first entry it joins (which keeps its
// own value), or else is inserted before the first entry it is less than, or at the end. Joins
// is a function object (value, entry) -> bool. A value type specialises
// unique_value_aggregator<T> by deriving from this, in the header that declares the type, so
// that every use of the aggregate sees the same form.
#pragma once

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/WithMultiplicity.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T, class Joins>
class listed_unique_value_aggregator {
public:
    void Initialize() {
        entries.clear();
        cursor = 0;
    }
    void Aggregate(Of, const T& value) {
        for (Entry& entry : entries) {
            if (Joins()(value, entry.first)) {
                ++entry.second;
                return;
            }
        }
        auto position = entries.begin();
        while (position != entries.end() && !static_cast<bool>(value < position->first))
            ++position;
        entries.emplace(position, value, 1);
    }
    WithMultiplicity<T> FirstFinal() {
        cursor = 0;
        return Current();
    }
    WithMultiplicity<T> NextFinal() {
        if (cursor >= entries.size()) throw NoSuchObject();
        ++cursor;
        return Current();
    }

private:
    using Entry = std::pair<T, std::int64_t>;

    WithMultiplicity<T> Current() const {
        if (cursor >= entries.size()) throw NoSuchObject();
        return WithMultiplicity<T>(entries[cursor].first, entries[cursor].second);
    }

    std::vector<Entry> entries;
    std::size_t cursor = 0;
};

// Joins a value to an entry that is equal to it by the type's "=".
template <class T>
struct JoinsWhenEqual {
    bool operator()(const T& value, const T& entry) const {
        return static_cast<bool>(value == entry);
    }
};

// Joins a value to an entry of which neither is less than the other by the type's "<".
template <class T>
struct JoinsWhenNeitherIsLess {
    bool operator()(const T& value, const T& entry) const {
        return !static_cast<bool>(value < entry) && !static_cast<bool>(entry < value);
    }
};
