// TokenTableCursor<T>: an incremental search of a token table, one byte at a time. The cursor
// keeps the range of table entries that begin with the bytes seen so far (the candidates) and
// the number of those bytes (the depth). Because the table is sorted, the candidates are always
// contiguous and each new byte narrows them by binary search. The cursor only points into the
// table, which must outlive it.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/TokenTable.h"

#include <algorithm>
#include <cstdint>

template <class T>
class TokenTableCursor {
public:
    using Association = TokenTableAssociation<T>;

    explicit TokenTableCursor(const TokenTable<T>& table)
        : tableFirst(table.begin()), tableEnd(table.end()), missing(&table.DefaultValue()) {
        Reset();
    }

    // Every entry a candidate again, depth 0.
    void Reset() {
        first = tableFirst;
        last = tableEnd;
        depth = 0;
    }

    // Narrows the candidates to those that go on with `byte` after the bytes seen so far.
    void LookFor(std::uint8_t byte) {
        // The candidate that ends here sorts first among the candidates and cannot go on.
        if (ExactMatch()) ++first;
        const auto byteAtDepth = [this](const Association& entry) {
            return static_cast<std::uint8_t>(entry.word[depth]);
        };
        first = std::lower_bound(first, last, byte, [&](const Association& entry, std::uint8_t b) {
            return byteAtDepth(entry) < b;
        });
        last = std::upper_bound(first, last, byte, [&](std::uint8_t b, const Association& entry) {
            return b < byteAtDepth(entry);
        });
        ++depth;
    }
    void LookFor(ConstData bytes) {
        for (std::uint8_t byte : bytes)
            LookFor(byte);
    }

    // No entry begins with the bytes seen.
    bool IsEmpty() const { return first == last; }
    // Some entry is exactly the bytes seen.
    bool ExactMatch() const { return !IsEmpty() && first->word[depth] == '\0'; }
    // The value of the entry that is exactly the bytes seen, or the table's missing value.
    const T& Value() const { return ExactMatch() ? first->value : *missing; }
    // The number of entries that begin with the bytes seen.
    std::uint32_t CandidateCount() const { return static_cast<std::uint32_t>(last - first); }
    // The number of bytes seen.
    std::uint32_t Depth() const { return depth; }

private:
    const Association* tableFirst;
    const Association* tableEnd;
    const T* missing;
    const Association* first = nullptr;
    const Association* last = nullptr;
    std::uint32_t depth = 0;
};
