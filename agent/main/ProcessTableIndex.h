// The process table's indexes: its entries found by path and by program name without either text
// held a second time. EntryTextSet is a hash set of entry numbers whose keys are texts the entries
// themselves hold: open addressing with linear probing over a power-of-two array of 32-bit slots,
// at most three quarters full, so that an entry costs an index a few bytes whatever its text.
// The slots are picked by the keyed hash (KeyedHash.h): the texts are paths and names of programs
// that any user runs, and a hash anyone can work out would let a user pick paths that all probe
// one run of slots. ProgramNameIndex keeps the first entry of each name in such a set and chains
// the entries of one name in table order. Nothing is ever removed from either: the table makes them
// anew when it forgets entries. The callers hand in how to read an entry's text (`textOf(number)`,
// a std::string_view), so that the indexes know nothing of the entries.
#pragma once

#include "agent/main/ProcessEntry.h"
#include "foundation/core/bytes/KeyedHash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The bytes of a UTF-8 text, as the indexes and hashes take them.
inline std::string_view ByteView(const UStringRef<UTF8>& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The hash of what tells executables of one name apart: the size, the version text and the path
// (empty where paths are not told apart), the texts with ASCII letters folded to lower case, so
// that texts EqualIgnoringCase finds equal hash alike. Keyed, since any user chooses the paths
// and sizes of the programs it runs.
inline std::uint64_t ExecutableHash(std::uint64_t size, std::string_view version,
                                    std::string_view path) {
    // This platform's executables have no version: the size alone starts the path's hash then,
    // which no version's hash can be made to equal without the key.
    return KeyedHashIgnoringCase(path,
                                 version.empty() ? size : KeyedHashIgnoringCase(version, size));
}

// A set of entry numbers keyed by a text of each entry.
class EntryTextSet {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    // The hash by which the set places a text (of which a set of 32-bit entry numbers uses no
    // more than 32 bits).
    static std::uint32_t HashOf(std::string_view text) {
        return static_cast<std::uint32_t>(KeyedHash(text));
    }

    // The entry whose text is `text` byte for byte; none when there is none. `hash` is
    // HashOf(text), for a caller that adds the text next.
    template <class TextOf>
    std::uint32_t Find(std::string_view text, std::uint32_t hash, const TextOf& textOf) const {
        if (slots_.empty()) return none;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            ++probes_;
            const std::uint32_t slot = slots_[at];
            if (slot == 0) return none;
            if (textOf(slot - 1) == text) return slot - 1;
        }
    }
    template <class TextOf>
    std::uint32_t Find(std::string_view text, const TextOf& textOf) const {
        return Find(text, HashOf(text), textOf);
    }
    // Adds entry `number`, whose text no entry of the set has; `hash` is HashOf of its text, and
    // `hashOf(number)` that of any entry's, for the set to grow by without reading every text.
    template <class EntryHash>
    void Add(std::uint32_t number, std::uint32_t hash, const EntryHash& hashOf) {
        if ((used_ + 1) * 4 > slots_.size() * 3) Grow(hashOf);
        Place(number, hash);
        ++used_;
    }
    // Empties the set, with room for `count` entries. The slots are kept while they hold room
    // for `count` and at most four times as much, so that a set made anew again and again for
    // about as many entries leaves the heap as it was: its heap bytes never grow by a Reset for
    // fewer entries than it holds.
    void Reset(std::size_t count) {
        const std::size_t capacity = CapacityFor(count);
        if (slots_.size() >= capacity && slots_.size() <= 4 * capacity)
            std::fill(slots_.begin(), slots_.end(), 0);
        else
            std::vector<std::uint32_t>(capacity, 0).swap(slots_);
        used_ = 0;
    }
    std::size_t HeapBytes() const { return HeldText::BlockBytes(slots_.capacity() * 4); }
    // How many slots the look-ups and additions have looked at so far, Resets included.
    std::uint64_t SlotsProbed() const { return probes_; }

private:
    // The smallest power of two, 16 at least, of which `count` is at most three quarters.
    static std::size_t CapacityFor(std::size_t count) {
        std::size_t capacity = 16;
        while (count * 4 > capacity * 3)
            capacity *= 2;
        return capacity;
    }
    void Place(std::uint32_t number, std::uint32_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        for (++probes_; slots_[at] != 0; ++probes_)
            at = (at + 1) & mask;
        slots_[at] = number + 1;
    }
    template <class EntryHash>
    void Grow(const EntryHash& hashOf) {
        std::vector<std::uint32_t> old(CapacityFor(used_ + 1), 0);
        old.swap(slots_);
        for (const std::uint32_t slot : old)
            if (slot != 0) Place(slot - 1, hashOf(slot - 1));
    }

    // Entry number + 1; 0 is an empty slot.
    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;
    mutable std::uint64_t probes_ = 0;
};

// The entries of each program name, in table order. Entries are added in table order, each
// numbered one more than the last.
class ProgramNameIndex {
public:
    static constexpr std::uint32_t none = EntryTextSet::none;

    // The entry numbers of one name, in table order.
    class Range {
    public:
        class Iterator {
        public:
            std::uint32_t operator*() const { return at_; }
            Iterator& operator++() {
                at_ = (*next_)[at_];
                return *this;
            }
            bool operator==(const Iterator& other) const { return at_ == other.at_; }

        private:
            friend class Range;
            Iterator(const std::vector<std::uint32_t>* next, std::uint32_t at)
                : next_(next), at_(at) {}
            const std::vector<std::uint32_t>* next_;
            std::uint32_t at_;
        };
        Iterator begin() const { return Iterator(next_, first_); }
        Iterator end() const { return Iterator(next_, none); }
        bool empty() const { return first_ == none; }
        std::uint32_t front() const { return first_; }

    private:
        friend class ProgramNameIndex;
        Range(const std::vector<std::uint32_t>* next, std::uint32_t first)
            : next_(next), first_(first) {}
        const std::vector<std::uint32_t>* next_;
        std::uint32_t first_;
    };

    // The entries named `name`; `nameOf(number)` is an entry's name.
    template <class NameOf>
    Range Named(std::string_view name, const NameOf& nameOf) const {
        return Range(&next_, firsts_.Find(name, nameOf));
    }
    // Adds entry `number` (one more than the last added), named `name`, at the end of its name's
    // entries.
    template <class NameOf>
    void Add(std::uint32_t number, std::string_view name, const NameOf& nameOf) {
        const std::uint32_t hash = EntryTextSet::HashOf(name);
        const std::uint32_t first = firsts_.Find(name, hash, nameOf);
        next_.push_back(none);
        last_.push_back(number);
        if (first == none) {
            firsts_.Add(number, hash,
                        [&nameOf](std::uint32_t i) { return EntryTextSet::HashOf(nameOf(i)); });
            return;
        }
        next_[last_[first]] = number;
        last_[first] = number;
    }
    // Empties the index, with room for `count` entries; storage is kept as EntryTextSet::Reset
    // keeps it.
    void Reset(std::size_t count) {
        firsts_.Reset(count);
        ResetChain(next_, count);
        ResetChain(last_, count);
    }
    std::uint64_t SlotsProbed() const { return firsts_.SlotsProbed(); }
    std::size_t HeapBytes() const {
        return firsts_.HeapBytes() + HeldText::BlockBytes(next_.capacity() * 4) +
               HeldText::BlockBytes(last_.capacity() * 4);
    }

private:
    static void ResetChain(std::vector<std::uint32_t>& chain, std::size_t count) {
        chain.clear();
        if (chain.capacity() >= count && chain.capacity() <= 4 * count + 64) return;
        std::vector<std::uint32_t>().swap(chain);
        chain.reserve(count);
    }

    // The first entry of each name.
    EntryTextSet firsts_;
    // Of each entry: the next entry of its name; none for the last.
    std::vector<std::uint32_t> next_;
    // Of the first entry of each name: the last entry of the name.
    std::vector<std::uint32_t> last_;
};
