// TokenTable<T>: a static table of words and their values, searched by binary search. A table is
// an array of TokenTableAssociation<T> sorted ascending by unsigned bytewise comparison of the
// words (a word that is a prefix of another sorts first) and closed by one association whose word
// is null; the closing association's value is the table's default. For example:
//
//     constexpr TokenTableAssociation<int> units[] = {{"day", 1}, {"days", 1}, {nullptr, 0}};
//     const TokenTable<int> unitTable(units);
//
// The table only points at the array, which must outlive it. Only ConstData is needed, so any
// layer may use a table.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

template <class T>
struct TokenTableAssociation {
    const char* word;
    T value;
};

template <class T>
class TokenTable {
public:
    using Association = TokenTableAssociation<T>;

    // `first` is the first association of a null-closed array.
    constexpr explicit TokenTable(const Association* first)
        : first(first), closing(first + Count(first)), defaultValue(&closing->value) {}

    // The number of associations before the closing one.
    static constexpr std::uint32_t Count(const Association* first) {
        std::uint32_t count = 0;
        while (first[count].word != nullptr)
            ++count;
        return count;
    }

    // The value of `word`, or null when the table does not hold it.
    const T* LookFor(ConstData word) const {
        std::uint32_t low = 0;
        std::uint32_t high = Size();
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const long order = Compare(ConstCString(first[middle].word), word);
            if (order == 0) return &first[middle].value;
            if (order < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return nullptr;
    }
    // The value of `word`, or the default value when the table does not hold it.
    const T& operator[](ConstData word) const {
        const T* value = LookFor(word);
        return value ? *value : *defaultValue;
    }

    const T& DefaultValue() const { return *defaultValue; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(closing - first); }
    // The associations before the closing one.
    const Association* begin() const { return first; }
    const Association* end() const { return closing; }

    // Whether the words ascend strictly in the order LookFor relies on; for tests of tables.
    bool IsSorted() const {
        for (const Association* a = first; a + 1 < closing; ++a) {
            if (Compare(ConstCString(a->word), ConstData(ConstCString(a[1].word))) >= 0)
                return false;
        }
        return true;
    }

private:
    const Association* first;
    const Association* closing;
    const T* defaultValue;
};
