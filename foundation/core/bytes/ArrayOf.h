// Typed windows over arrays of code units (bytes, 16-bit and 32-bit units): read-only and
// writable views (ConstArrayOf, ArrayOf), a read window (ConstBufferOf) and an output staging
// array that counts the units filled so far (BufferOf). Like the byte views they never own.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T>
class ConstArrayOf {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    constexpr ConstArrayOf() = default;
    constexpr ConstArrayOf(const T* begin, const T* end) : begin_(begin), end_(end) {}

    constexpr const T* begin() const { return begin_; }
    constexpr const T* end() const { return begin_ + Count(); }
    constexpr std::uint32_t Count() const {
        return begin_ < end_ ? static_cast<std::uint32_t>(end_ - begin_) : 0;
    }
    constexpr bool IsEmpty() const { return Count() == 0; }

private:
    const T* begin_ = nullptr;
    const T* end_ = nullptr;
};

template <class T>
class ArrayOf {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    constexpr ArrayOf() = default;
    constexpr ArrayOf(T* begin, T* end) : begin_(begin), end_(end) {}

    constexpr T* begin() const { return begin_; }
    constexpr T* end() const { return begin_ + Count(); }
    constexpr std::uint32_t Count() const {
        return begin_ < end_ ? static_cast<std::uint32_t>(end_ - begin_) : 0;
    }
    constexpr operator ConstArrayOf<T>() const { return ConstArrayOf<T>(begin_, end_); }

    // Copies min(counts) units of `source` to the start of this array (overlap is safe);
    // returns the number copied.
    std::uint32_t operator<<(ConstArrayOf<T> source) const {
        const std::uint32_t count = std::min(Count(), source.Count());
        if (count) std::memmove(begin_, source.begin(), count * sizeof(T));
        return count;
    }

private:
    T* begin_ = nullptr;
    T* end_ = nullptr;
};

// A read window over a read-only array; `cursor` starts at the array's first unit.
template <class T>
class ConstBufferOf {
public:
    constexpr ConstBufferOf() = default;
    constexpr ConstBufferOf(ConstArrayOf<T> array)
        : begin_(array.begin()), cursor_(array.begin()), end_(array.end()) {}

    constexpr ConstArrayOf<T> Array() const { return ConstArrayOf<T>(begin_, end_); }
    constexpr ConstArrayOf<T> Unread() const { return ConstArrayOf<T>(cursor_, end_); }
    constexpr bool IsEmpty() const { return !(cursor_ < end_); }

    // The next unit, consumed. The caller makes sure the window is not empty.
    T Get() { return *cursor_++; }
    // Consumes min(count, unread units).
    void Skip(std::uint32_t count) { cursor_ += std::min(count, Unread().Count()); }

private:
    const T* begin_ = nullptr;
    const T* cursor_ = nullptr;
    const T* end_ = nullptr;
};

// A writable array and the number of units filled so far, starting at 0.
template <class T>
class BufferOf {
public:
    constexpr BufferOf() = default;
    constexpr BufferOf(ArrayOf<T> array) : begin_(array.begin()), end_(array.end()) {}

    constexpr std::uint32_t Count() const { return count_; }
    constexpr ConstArrayOf<T> Filled() const { return ConstArrayOf<T>(begin_, begin_ + count_); }
    constexpr ArrayOf<T> Room() const { return ArrayOf<T>(begin_ + count_, end_); }
    constexpr bool IsFull() const { return Room().Count() == 0; }

    // Appends one unit; throws DataOverflow, writing nothing, when the array is full.
    void Put(T unit) {
        if (IsFull()) throw DataOverflow();
        begin_[count_++] = unit;
    }
    // Forgets the filled units.
    void Clear() { count_ = 0; }

    // Copies as many unread units of `in` as fit into the free part, advancing both.
    BufferOf& operator<<(ConstBufferOf<T>& in) {
        const std::uint32_t copied = Room() << in.Unread();
        in.Skip(copied);
        count_ += copied;
        return *this;
    }

private:
    T* begin_ = nullptr;
    T* end_ = nullptr;
    std::uint32_t count_ = 0;
};
