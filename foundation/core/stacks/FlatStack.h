// FlatStack<T, N>: a stack of plain values in one contiguous run. The first N entries live
// inside the object; beyond that the run moves to the heap, doubling its room each time, so that
// the top is always one index away and popping many entries is a subtraction. Entries may move
// when the stack grows: it is meant for small trivially copyable values (state numbers, indices),
// never for things that others point into.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

template <class T, std::uint32_t N>
class FlatStack {
    static_assert(N >= 1, "a FlatStack holds at least one entry in itself");
    static_assert(std::is_trivially_copyable_v<T>, "FlatStack entries are plain values");

public:
    FlatStack() = default;
    FlatStack(const FlatStack&) = delete;
    FlatStack& operator=(const FlatStack&) = delete;

    // Throws std::bad_alloc, leaving the stack unchanged, when more room cannot be had.
    void Push(T value) {
        if (count_ == capacity_) Grow();
        entries_[count_++] = value;
    }
    // The top entry; the stack must not be empty.
    T& Top() { return entries_[count_ - 1]; }
    T Top() const { return entries_[count_ - 1]; }
    // The entry `n` places below the top (Below(0) is the top); the stack must hold more than
    // `n` entries.
    T& Below(std::size_t n) { return entries_[count_ - 1 - n]; }
    // Drops the top `n` entries; `n` at or above the count empties the stack.
    void Pop(std::size_t n = 1) { count_ -= std::min(n, count_); }
    // Drops every entry and gives back the heap room, if any.
    void PopAll() {
        count_ = 0;
        heap_.reset();
        entries_ = inline_;
        capacity_ = N;
    }

    std::size_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    // The number of entries the stack holds before it next grows.
    std::size_t Capacity() const { return capacity_; }

private:
    void Grow() {
        const std::size_t capacity = 2 * capacity_;
        auto grown = std::make_unique<T[]>(capacity);
        std::copy(entries_, entries_ + count_, grown.get());
        heap_ = std::move(grown);
        entries_ = heap_.get();
        capacity_ = capacity;
    }

    T inline_[N];
    std::unique_ptr<T[]> heap_;
    T* entries_ = inline_;
    std::size_t count_ = 0;
    std::size_t capacity_ = N;
};
