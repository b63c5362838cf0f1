// The count block of a SharingLink group: a 32-bit count in a MutexGuarded value.
#include "foundation/core/threads/SharingLink.h"

#include "foundation/core/threads/MutexGuarded.h"

#include <cstdint>
#include <utility>

struct SharingLink::Block {
    MutexGuarded<std::uint32_t> count{1};
};

SharingLink::SharingLink() : block_(new Block) {}

SharingLink::SharingLink(const SharingLink& other) : block_(other.block_) {
    if (block_) ++*block_->count.Acquire();
}

SharingLink::~SharingLink() {
    LeaveForGood();
}

bool SharingLink::LeaveForGood() noexcept {
    if (!block_) return true;
    bool last = false;
    {
        auto count = block_->count.Acquire();
        last = --*count == 0;
    }
    // The block is freed after its mutex has been released; no other link refers to it.
    if (last) delete block_;
    block_ = nullptr;
    return last;
}

SharingLink& SharingLink::operator=(const SharingLink& other) {
    SharingLink copy(other);
    swap(copy);
    return *this;
}

void SharingLink::swap(SharingLink& other) noexcept {
    std::swap(block_, other.block_);
}

bool SharingLink::Alone() const {
    return !block_ || *block_->count.Acquire() == 1;
}

bool SharingLink::Leave() {
    if (!block_) {
        block_ = new Block;
        return true;
    }
    auto count = block_->count.Acquire();
    // The last member keeps its block: nobody else refers to it, so it is already a group of one.
    if (*count == 1) return true;
    Block* fresh = new Block; // may throw; nothing has changed yet
    --*count;
    block_ = fresh;
    return false;
}
