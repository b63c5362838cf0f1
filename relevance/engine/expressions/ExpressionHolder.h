// ExpressionHolder: the arena of one relevance expression together with the nodes built in it.
// Nodes are placed in the arena and listed in order of creation; the newest is the root, unless
// a coercion node (placed but not listed) has been made the root since. Clear runs every node's
// destructor, newest first, and then gives the whole arena back.
#pragma once

#include "foundation/core/stacks/FlatStack.h"
#include "relevance/engine/arena/EvaluationArena.h"
#include "relevance/engine/expressions/Expression.h"

#include <cstdint>
#include <new>
#include <utility>

class ExpressionHolder {
public:
    // The nodes that fit in the holder itself before the list needs the heap.
    static constexpr std::uint32_t inlineNodes = 200;

    ExpressionHolder() = default;
    ~ExpressionHolder() { Clear(); }
    ExpressionHolder(const ExpressionHolder&) = delete;
    ExpressionHolder& operator=(const ExpressionHolder&) = delete;

    StackAllocatorBase& Arena() { return arena; }

    // Places a new node in the arena, lists it and makes it the root.
    template <class T, class... Arguments>
    T& Create(Arguments&&... arguments) {
        void* place = arena.Allocate(static_cast<std::uint32_t>(sizeof(T)));
        static_assert(alignof(T) <= StackAllocatorBase::alignment);
        T* node = ::new (place) T(std::forward<Arguments>(arguments)...);
        Register(*node);
        return *node;
    }
    // Places a node in the arena without listing it and makes it the root (a coercion node).
    // Clear destroys it as the root.
    template <class T, class... Arguments>
    T& CreateRoot(Arguments&&... arguments) {
        void* place = arena.Allocate(static_cast<std::uint32_t>(sizeof(T)));
        static_assert(alignof(T) <= StackAllocatorBase::alignment);
        T* node = ::new (place) T(std::forward<Arguments>(arguments)...);
        root = node;
        return *node;
    }

    // Lists a node placed in the arena and makes it the root.
    void Register(Expression& node);
    Expression* Root() const { return root; }
    std::uint32_t NodeCount() const { return static_cast<std::uint32_t>(nodes.Count()); }

    // Destroys the root when it is not the newest listed node, then every listed node from the
    // newest to the oldest, and releases the whole arena.
    void Clear();

private:
    EvaluationArena arena;
    FlatStack<Expression*, inlineNodes> nodes;
    Expression* root = nullptr;
};
