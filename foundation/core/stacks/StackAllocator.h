// StackAllocator<N>: a StackAllocatorBase whose first block, N bytes, lives inside the object,
// so that allocations totalling up to N bytes never touch the heap.
#pragma once

#include "foundation/core/stacks/StackAllocatorBase.h"

#include <cstddef>

template <std::size_t N>
class StackAllocator : public StackAllocatorBase {
    static_assert(N >= 1, "a StackAllocator holds at least one byte in itself");

public:
    StackAllocator() : StackAllocatorBase(Data(block, N)) {}

private:
    alignas(StackAllocatorBase::alignment) unsigned char block[N];
};
