// NullOr<T>: an optional value, either null or holding one T that it owns. Functions named Try...
// return one instead of throwing for bad input.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <optional>
#include <utility>

// The value of a null NullOr was asked for.
class NullValueAccessed : public DebuggableException {};

template <class T>
class NullOr {
public:
    NullOr() = default;
    NullOr(std::nullopt_t) {}
    NullOr(const T& value) : value_(value) {}
    NullOr(T&& value) : value_(std::move(value)) {}

    bool IsNull() const { return !value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }

    // The held value; throws NullValueAccessed when null.
    T& operator*() & { return Checked(*this); }
    const T& operator*() const& { return Checked(*this); }
    T&& operator*() && { return std::move(Checked(*this)); }
    T* operator->() { return &Checked(*this); }
    const T* operator->() const { return &Checked(*this); }

    // Makes this null, destroying the held value.
    void Clear() { value_.reset(); }

    // Two nulls are equal; a null and a value are not; two values compare with T's ==.
    friend bool operator==(const NullOr&, const NullOr&) = default;

private:
    template <class Self>
    static auto& Checked(Self& self) {
        if (!self.value_) throw NullValueAccessed();
        return *self.value_;
    }

    std::optional<T> value_;
};
