// InspectorAllocatorProvider: names, per thread, the arena from which inspectors take memory for
// their results while an evaluation step runs. The engine opens one provider scope, with the
// expression's own arena, around each step; scopes nest and each restores what was current when
// it opened, also when it is left by an exception.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

class StackAllocatorBase;

// No evaluation is running on the calling thread, so there is no inspector allocator.
class NoInspectorAllocator : public DebuggableException {
public:
    NoInspectorAllocator() = default;
    NoInspectorAllocator(const NoInspectorAllocator&) = default;
    ~NoInspectorAllocator() override;
};

class InspectorAllocatorProvider {
public:
    explicit InspectorAllocatorProvider(StackAllocatorBase& allocator);
    ~InspectorAllocatorProvider();
    InspectorAllocatorProvider(const InspectorAllocatorProvider&) = delete;
    InspectorAllocatorProvider& operator=(const InspectorAllocatorProvider&) = delete;

    // The calling thread's current allocator; throws NoInspectorAllocator when there is none.
    static StackAllocatorBase& Current();

private:
    StackAllocatorBase* previous;
};

// `size` bytes from the arena of the evaluation running on this thread, released with the
// evaluation. Throws NoInspectorAllocator outside an evaluation.
void* Allocate_Inspector_Memory(std::uint32_t size);
