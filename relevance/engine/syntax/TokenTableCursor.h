// TokenTableCursor<T>: an incremental search of a token table, one byte at a time. The cursor
// keeps the range of table entries that begin with the bytes seen so far (the candidates) and
// the number of those bytes (the depth). Because the table is sorted, the candidates are always
// contiguous: the first byte picks them from an index of the table by first byte, made once per
// table, and each later byte narrows them by a scan (few entries share a first byte). The cursor
// only points into the table and its index, which must outlive it; copying it is cheap.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/TokenTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

template <class T>
class TokenTableCursor {
public:
    using Association = TokenTableAssociation<T>;

    explicit TokenTableCursor(const TokenTable<T>& table)
        : tableFirst(table.begin()), tableEnd(table.end()), missing(&table.DefaultValue()),
          byFirstByte(&IndexOf(table)) {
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
        if (depth == 0) {
            const Span span = (*byFirstByte)[byte];
            first = tableFirst + span.first;
            last = tableFirst + span.last;
            depth = 1;
            return;
        }
        // The candidate that ends here sorts first among the candidates and cannot go on.
        if (ExactMatch()) ++first;
        while (first != last && static_cast<std::uint8_t>(first->word[depth]) < byte)
            ++first;
        const Association* end = first;
        while (end != last && static_cast<std::uint8_t>(end->word[depth]) == byte)
            ++end;
        last = end;
        ++depth;
    }
    // Narrows as LookFor does and answers true when some candidate goes on with `byte`;
    // otherwise answers false and leaves the cursor as it was.
    bool LookForIfContinued(std::uint8_t byte) {
        if (depth == 0) {
            const Span span = (*byFirstByte)[byte];
            if (span.first == span.last) return false;
            first = tableFirst + span.first;
            last = tableFirst + span.last;
            depth = 1;
            return true;
        }
        const Association* from = ExactMatch() ? first + 1 : first;
        while (from != last && static_cast<std::uint8_t>(from->word[depth]) < byte)
            ++from;
        const Association* end = from;
        while (end != last && static_cast<std::uint8_t>(end->word[depth]) == byte)
            ++end;
        if (from == end) return false;
        first = from;
        last = end;
        ++depth;
        return true;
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
    // The entries whose words begin with a byte, as offsets into the table.
    struct Span {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    using Index = std::array<Span, 256>;

    // The index of `table` by first byte, made on first use and kept for the program's life.
    static const Index& IndexOf(const TokenTable<T>& table) {
        static std::mutex guard;
        static std::map<const Association*, std::unique_ptr<const Index>> made;
        const std::lock_guard<std::mutex> lock(guard);
        auto& index = made[table.begin()];
        if (!index) {
            auto fresh = std::make_unique<Index>();
            std::uint32_t at = 0;
            for (const Association& entry : table) {
                // An empty word matches no byte; it is never a candidate after one.
                if (entry.word[0] != '\0') {
                    Span& span = (*fresh)[static_cast<std::uint8_t>(entry.word[0])];
                    if (span.first == span.last) span.first = at;
                    span.last = at + 1;
                }
                ++at;
            }
            index = std::move(fresh);
        }
        return *index;
    }

    const Association* tableFirst;
    const Association* tableEnd;
    const T* missing;
    const Index* byFirstByte;
    const Association* first = nullptr;
    const Association* last = nullptr;
    std::uint32_t depth = 0;
};
