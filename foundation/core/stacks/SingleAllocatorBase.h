// SingleAllocatorBase: lends its one block to one user at a time.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

class SingleAllocatorBase {
public:
    // `block` must outlive the allocator.
    explicit SingleAllocatorBase(Data block) : block(block) {}
    SingleAllocatorBase(const SingleAllocatorBase&) = delete;
    SingleAllocatorBase& operator=(const SingleAllocatorBase&) = delete;

    // The start of the block, now in use. Throws SingleAllocatorFull while the block is in use
    // and SingleAllocatorBlockTooSmall when `size` exceeds the block.
    void* Allocate(std::uint32_t size);
    // Gives the block back; any address other than the block's start is ignored.
    void Release(void* p);

    bool InUse() const { return inUse; }

private:
    Data block;
    bool inUse = false;
};
