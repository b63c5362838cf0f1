// TypedStack<Base, T>: the typed face shared by the growing and the fixed-capacity stacks. It
// constructs entries of T in the slots its untyped base hands out and destroys them when they
// are popped. Base provides Allocate(), Pop(), Pop(n), PopAll(), AtDepth(d) and Count().
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <class Base, class T>
class TypedStack : public Base {
    static_assert(alignof(T) <= alignof(std::max_align_t), "stack entries need at most the "
                                                           "fundamental alignment");

public:
    template <class... Arguments>
    explicit TypedStack(Arguments&&... arguments) : Base(std::forward<Arguments>(arguments)...) {}
    ~TypedStack() { PopAll(); }

    // Constructs a new top entry from `arguments` and returns it. When the constructor throws,
    // the slot is given back and the stack is unchanged.
    template <class... Arguments>
    T& Push(Arguments&&... arguments) {
        void* slot = Base::Allocate();
        try {
            return *::new (slot) T(std::forward<Arguments>(arguments)...);
        } catch (...) {
            Base::Pop();
            throw;
        }
    }

    // The entry `depth` places below the top (0 is the top); null past the bottom.
    T* AtDepth(std::uint32_t depth) const {
        return std::launder(reinterpret_cast<T*>(Base::AtDepth(depth)));
    }
    // The top entry; the stack must not be empty.
    T& Top() const { return *AtDepth(0); }

    // Destroys the top entry and drops it (nothing happens on an empty stack).
    void Pop() { Pop(1); }
    // Destroys the top `n` entries, top first, and drops them; `n` is capped at the count.
    void Pop(std::uint32_t n) {
        if (n > Base::Count()) n = Base::Count();
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::uint32_t depth = 0; depth < n; ++depth)
                AtDepth(depth)->~T();
        }
        Base::Pop(n);
    }
    // Destroys every entry and empties the stack.
    void PopAll() {
        Pop(Base::Count());
        Base::PopAll();
    }
};
