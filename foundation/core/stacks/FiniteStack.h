// FiniteStack<T, N>: a stack of at most N entries of T held inside the object; the push of
// entry N + 1 throws StackFull.
#pragma once

#include "foundation/core/stacks/FiniteStackBase.h"
#include "foundation/core/stacks/TypedStack.h"

#include <cstdint>

template <class T, std::uint32_t N>
class FiniteStack : public TypedStack<FiniteStackBase, T> {
    static_assert(N >= 1, "a FiniteStack holds at least one entry");

public:
    FiniteStack() : TypedStack<FiniteStackBase, T>(storage, N, sizeof(T)) {}
    // The entries live in `storage`, so they are destroyed while it still exists.
    ~FiniteStack() { this->PopAll(); }

private:
    alignas(T) unsigned char storage[N * sizeof(T)];
};
