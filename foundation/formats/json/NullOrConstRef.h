// NullOrConstRef<T>: a reference to a const T or nothing, the result of the JSON typed lookups
// (JSONValueGet::TryGet). It never owns what it refers to.
#pragma once

#include "foundation/core/containers/NullOr.h"

template <class T>
class NullOrConstRef {
public:
    NullOrConstRef() = default;
    explicit NullOrConstRef(const T& value) : value_(&value) {}

    bool IsNull() const { return value_ == nullptr; }
    explicit operator bool() const { return value_ != nullptr; }

    // The referenced value; throws NullValueAccessed when there is none.
    const T& operator*() const { return Checked(); }
    const T* operator->() const { return &Checked(); }

    // NullOrEqual: two empty references are equal, an empty and a full one are not, two full ones
    // compare the values they refer to with T's ==.
    friend bool operator==(const NullOrConstRef& a, const NullOrConstRef& b) {
        if (!a.value_ || !b.value_) return a.value_ == b.value_;
        return *a.value_ == *b.value_;
    }

private:
    const T& Checked() const {
        if (!value_) throw NullValueAccessed();
        return *value_;
    }

    const T* value_ = nullptr;
};
