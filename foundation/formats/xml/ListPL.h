// ListPL<T>: an ordered list of values with an enumeration cursor of its own. ResetEnum puts the
// cursor on the first item, IsNext tells whether it is on an item and GetNext returns that item
// and moves on. The cursor is not part of the list's value: it may be moved on a constant list,
// and copies start with their cursor on the first item. Code that may share a list between
// threads iterates with begin() and end() instead, which leave the cursor alone.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

#include <cstddef>
#include <utility>
#include <vector>

// GetNext was called with the cursor behind the last item.
class NoMoreItemsException : public ExceptionPL {
public:
    NoMoreItemsException() : ExceptionPL(UStringRef<UTF8>()) {}
};

template <class T>
class ListPL {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    ListPL() = default;
    ListPL(const ListPL& other) : items_(other.items_) {}
    ListPL(ListPL&& other) noexcept : items_(std::move(other.items_)) {}
    ListPL& operator=(const ListPL& other) {
        items_ = other.items_;
        cursor_ = 0;
        return *this;
    }
    ListPL& operator=(ListPL&& other) noexcept {
        items_ = std::move(other.items_);
        cursor_ = 0;
        return *this;
    }
    ~ListPL() = default;

    // Adds `item` behind the last one.
    void Append(const T& item) { items_.push_back(item); }
    void Append(T&& item) { items_.push_back(std::move(item)); }

    std::size_t Count() const noexcept { return items_.size(); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }

    void ResetEnum() const noexcept { cursor_ = 0; }
    bool IsNext() const noexcept { return cursor_ < items_.size(); }
    // The item under the cursor, valid until the list changes; throws NoMoreItemsException when
    // the cursor is behind the last item.
    const T& GetNext() const {
        if (!IsNext()) throw NoMoreItemsException();
        return items_[cursor_++];
    }

private:
    std::vector<T> items_;
    mutable std::size_t cursor_ = 0;
};
