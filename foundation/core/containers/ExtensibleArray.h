// ExtensibleArray<T, N>: a growable array of T whose elements never move, with room for N
// elements inside the object before it allocates. Elements are appended at the end and dropped
// from the end; dropping runs T's destructor. Neither copyable nor movable (chunk 0 is inside).
#pragma once

#include "foundation/core/containers/ExtensibleArrayBase.h"

#include <cstddef>
#include <new>
#include <span>
#include <utility>

template <class T, std::size_t N>
class ExtensibleArray : private ExtensibleArrayBase {
    static_assert(N > 0, "the first chunk must hold at least one element");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "heap chunks are only aligned for the default new alignment");

public:
    ExtensibleArray() : ExtensibleArrayBase(sizeof(T), std::span<std::byte>(first_)) {}
    ~ExtensibleArray() { DestroyLast(Count()); }

    using ExtensibleArrayBase::Count;
    using ExtensibleArrayBase::HasChunk;

    // Appends room for one element and returns it uninitialised: the caller constructs a T there
    // (placement new) before anything else touches the array.
    using ExtensibleArrayBase::Allocate;

    // Appends a T built from `args` and returns it. When the constructor throws, the slot is
    // given back and the array is unchanged.
    template <class... Args>
    T& Emplace(Args&&... args) {
        void* slot = Allocate();
        try {
            return *::new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            ExtensibleArrayBase::Release(std::size_t{1});
            throw;
        }
    }

    T& operator[](std::size_t index) { return *static_cast<T*>(ElementAt(index)); }
    const T& operator[](std::size_t index) const {
        return *static_cast<const T*>(ElementAt(index));
    }

    // Destroys and drops the last `count` elements (last first); more than Count() throws
    // ExtensibleArrayUnderflow and drops nothing.
    void Release(std::size_t count) {
        if (count > Count()) throw ExtensibleArrayUnderflow();
        DestroyLast(count);
        ExtensibleArrayBase::Release(count);
    }
    // Destroys and drops `element` when it is the last element; otherwise does nothing.
    void Release(T* element) {
        if (Count() != 0 && element == &(*this)[Count() - 1]) Release(std::size_t{1});
    }
    void ReleaseAll() {
        DestroyLast(Count());
        ExtensibleArrayBase::ReleaseAll();
    }

private:
    void DestroyLast(std::size_t count) {
        for (std::size_t i = Count(); i > Count() - count; --i)
            (*this)[i - 1].~T();
    }

    alignas(T) std::byte first_[N * sizeof(T)];
};
