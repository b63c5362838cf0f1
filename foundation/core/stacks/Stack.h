// Stack<T, N>: a StackOf<T> whose first block, room for N entries, lives inside the object, so
// that stacks of up to N entries never touch the heap.
#pragma once

#include "foundation/core/stacks/StackOf.h"

#include <cstdint>

template <class T, std::uint32_t N>
class Stack : public StackOf<T> {
    static_assert(N >= 1, "a Stack holds at least one entry in itself");

public:
    Stack() : StackOf<T>(Data(block, sizeof block)) {}
    // The entries live in `block`, so they are destroyed while it still exists.
    ~Stack() { this->PopAll(); }

private:
    alignas(T) unsigned char block[N * sizeof(T)];
};
