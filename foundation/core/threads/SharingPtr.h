// SharingPtr<T>: a pointer to a heap T shared by all its copies; the last copy to go deletes the
// object. The owner count is a SharingLink, so copies may be made and dropped on any threads.
#pragma once

#include "foundation/core/threads/SharingLink.h"

#include <concepts>
#include <utility>

template <class T>
class SharingPtr {
public:
    // A null pointer.
    SharingPtr() = default;
    // Takes ownership of `object` (which may be nullptr). If the count cannot be allocated the
    // object is deleted and the failure passes on.
    explicit SharingPtr(T* object) try : object_(object), link_(MakeLink(object)) {
    } catch (...) {
        delete object;
    }
    SharingPtr(const SharingPtr& other) = default;
    // Takes over the other's object and membership; the other becomes null.
    SharingPtr(SharingPtr&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), link_(std::move(other.link_)) {}
    // A pointer to a base class shares the derived object's count (T needs a virtual destructor
    // when the last owner is such a pointer).
    template <class U>
    requires std::convertible_to<U*, T*> SharingPtr(const SharingPtr<U>& other)
        : object_(other.object_), link_(other.link_) {}

    SharingPtr& operator=(const SharingPtr& other) {
        SharingPtr copy(other);
        swap(copy);
        return *this;
    }
    SharingPtr& operator=(SharingPtr&& other) noexcept {
        SharingPtr taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~SharingPtr() { Drop(); }

    // Lets go of the current object (deleting it when this was its last owner) and takes `object`.
    void Reset(T* object = nullptr) {
        SharingPtr replacement(object);
        swap(replacement);
    }
    void swap(SharingPtr& other) noexcept {
        std::swap(object_, other.object_);
        link_.swap(other.link_);
    }

    T* Get() const { return object_; }
    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Whether this is the only owner (a snapshot, as SharingLink::Alone).
    bool Alone() const { return link_.Alone(); }

private:
    template <class U>
    friend class SharingPtr;

    // A null pointer needs no count block; any other object starts a group of one.
    static SharingLink MakeLink(T* object) {
        return object ? SharingLink() : SharingLink(SharingLink::NoGroup{});
    }

    // Testing and leaving the group is one atomic step, so of several last
    // owners dropping at once on different threads exactly one deletes the object.
    void Drop() noexcept {
        if (link_.LeaveForGood()) delete object_;
        object_ = nullptr;
    }

    T* object_ = nullptr;
    SharingLink link_{SharingLink::NoGroup{}};
};
