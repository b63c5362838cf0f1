// ConstManyVersionRef: a read-only view of the parts of a multi-part version, as a rule all the
// parts of a ManyVersionOfSize. Views of different lengths compare as if the shorter one were
// padded with zero parts.
#pragma once

#include <cstddef>
#include <cstdint>

class ConstManyVersionRef {
public:
    constexpr ConstManyVersionRef() = default;
    constexpr ConstManyVersionRef(const std::uint32_t* begin, const std::uint32_t* end)
        : begin_(begin), end_(begin < end ? end : begin) {}

    constexpr const std::uint32_t* begin() const { return begin_; }
    constexpr const std::uint32_t* end() const { return end_; }
    constexpr std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    constexpr bool empty() const { return begin_ == end_; }
    constexpr std::uint32_t operator[](std::size_t index) const { return begin_[index]; }
    // The parts from `index` on; empty when the view is shorter.
    constexpr ConstManyVersionRef From(std::size_t index) const {
        return index < size() ? ConstManyVersionRef(begin_ + index, end_)
                              : ConstManyVersionRef(end_, end_);
    }

private:
    const std::uint32_t* begin_ = nullptr;
    const std::uint32_t* end_ = nullptr;
};
