// ByteSet: a set of byte values held as eight 32-bit words; byte b is a member when bit (b mod 32),
// counted from the least significant bit, of word (b div 32) is set. A plain value: copyable, no
// heap memory, and buildable at compile time so that constant sets need no start-up work.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class ByteSet {
public:
    using Words = std::array<std::uint32_t, 8>;

    // The empty set.
    constexpr ByteSet() = default;
    constexpr explicit ByteSet(const Words& words) : words_(words) {}

    // The bytes first..last, both included.
    static constexpr ByteSet Range(std::uint8_t first, std::uint8_t last) {
        ByteSet set;
        for (unsigned byte = first; byte <= last; ++byte)
            set.Add(static_cast<std::uint8_t>(byte));
        return set;
    }
    // The bytes of `members`.
    static constexpr ByteSet Of(std::string_view members) {
        ByteSet set;
        for (char member : members)
            set.Add(static_cast<std::uint8_t>(member));
        return set;
    }
    // All 256 values / no value; built at compile time.
    static const ByteSet& All();
    static const ByteSet& None();

    constexpr const Words& GetWords() const { return words_; }
    constexpr bool Contains(std::uint8_t byte) const {
        return (words_[byte / 32] >> (byte % 32)) & 1U;
    }
    constexpr void Add(std::uint8_t byte) { words_[byte / 32] |= 1U << (byte % 32); }
    constexpr void Remove(std::uint8_t byte) { words_[byte / 32] &= ~(1U << (byte % 32)); }

    // Every byte of `data` is a member (true for empty data).
    bool ContainsAll(ConstData data) const;
    // Some byte of `data` is a member (false for empty data).
    bool ContainsAny(ConstData data) const;

    constexpr bool operator==(const ByteSet&) const = default;
    // Every member of this set is a member of `other`.
    constexpr bool operator<=(const ByteSet& other) const { return (*this - other) == ByteSet(); }

    constexpr void AddAll() { words_.fill(~0U); }
    constexpr void RemoveAll() { words_.fill(0); }
    // Complements this set in place.
    constexpr void ChangeAll() { *this = ~*this; }
    constexpr ByteSet& operator&=(const ByteSet& other) {
        for (std::size_t i = 0; i < 8; ++i)
            words_[i] &= other.words_[i];
        return *this;
    }
    constexpr ByteSet& operator|=(const ByteSet& other) {
        for (std::size_t i = 0; i < 8; ++i)
            words_[i] |= other.words_[i];
        return *this;
    }
    constexpr ByteSet& operator^=(const ByteSet& other) {
        for (std::size_t i = 0; i < 8; ++i)
            words_[i] ^= other.words_[i];
        return *this;
    }
    // Removes the members of `other`.
    constexpr ByteSet& operator-=(const ByteSet& other) { return *this &= ~other; }
    // This set becomes the members of `other` that were not members of this set.
    constexpr void Complement(const ByteSet& other) { *this = other - *this; }

    constexpr ByteSet operator~() const {
        ByteSet result;
        for (std::size_t i = 0; i < 8; ++i)
            result.words_[i] = ~words_[i];
        return result;
    }
    constexpr ByteSet operator&(const ByteSet& other) const { return ByteSet(*this) &= other; }
    constexpr ByteSet operator|(const ByteSet& other) const { return ByteSet(*this) |= other; }
    constexpr ByteSet operator^(const ByteSet& other) const { return ByteSet(*this) ^= other; }
    // The members of this set that are not in `other`.
    constexpr ByteSet operator-(const ByteSet& other) const { return ByteSet(*this) -= other; }

private:
    Words words_{};
};
