// SingleAllocatorBase: an in-use flag over one block.
#include "foundation/core/stacks/SingleAllocatorBase.h"

#include "foundation/core/stacks/StackExceptions.h"

void* SingleAllocatorBase::Allocate(std::uint32_t size) {
    // Both checks come before the flag is set, so a refused request leaves the block's state as it
    // was, free or in use.
    if (inUse) throw SingleAllocatorFull();
    if (size > block.Size()) throw SingleAllocatorBlockTooSmall();
    inUse = true;
    return block.Start();
}

void SingleAllocatorBase::Release(void* p) {
    if (p == block.Start()) inUse = false;
}
