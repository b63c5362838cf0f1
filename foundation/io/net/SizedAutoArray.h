// SizedAutoArray<T>: an owned array held as its first and one-past-last position, with the
// transfer semantics of AutoUString: constructing or assigning from another one takes its array
// over and leaves it empty; the array held before is freed. CreateArray<T>(n) makes one.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class SizedAutoArray {
public:
    SizedAutoArray() noexcept = default;
    SizedAutoArray(SizedAutoArray& other) noexcept { TakeOver(other); }
    SizedAutoArray(SizedAutoArray&& other) noexcept { TakeOver(other); }
    SizedAutoArray& operator=(SizedAutoArray& other) noexcept {
        if (this != &other) TakeOver(other);
        return *this;
    }
    SizedAutoArray& operator=(SizedAutoArray&& other) noexcept {
        if (this != &other) TakeOver(other);
        return *this;
    }
    SizedAutoArray(const SizedAutoArray&) = delete;
    SizedAutoArray& operator=(const SizedAutoArray&) = delete;
    ~SizedAutoArray() = default;

    T* begin() const noexcept { return first_.get(); }
    T* end() const noexcept { return end_; }
    std::size_t Size() const noexcept { return static_cast<std::size_t>(end_ - first_.get()); }
    bool IsEmpty() const noexcept { return Size() == 0; }

    template <class U>
    friend SizedAutoArray<U> CreateArray(std::size_t count);

private:
    void TakeOver(SizedAutoArray& other) noexcept {
        first_ = std::move(other.first_);
        end_ = std::exchange(other.end_, nullptr);
    }

    std::unique_ptr<T[]> first_;
    T* end_ = nullptr;
};

// A new array of `count` value-initialised elements.
template <class T>
SizedAutoArray<T> CreateArray(std::size_t count) {
    SizedAutoArray<T> array;
    array.first_ = std::make_unique<T[]>(count);
    array.end_ = array.first_.get() + count;
    return array;
}
