// StackLeveler: gives back, when its scope ends, everything allocated from an arena since the
// scope began.
#pragma once

#include "foundation/core/stacks/StackAllocatorBase.h"

class StackLeveler {
public:
    explicit StackLeveler(StackAllocatorBase& arena) : arena(arena), mark(arena.Top()) {}
    ~StackLeveler();
    StackLeveler(const StackLeveler&) = delete;
    StackLeveler& operator=(const StackLeveler&) = delete;

    const void* Mark() const { return mark; }

private:
    StackAllocatorBase& arena;
    const void* mark;
};
