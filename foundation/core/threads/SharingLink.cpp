// The count of a SharingLink group: an atomic 32-bit count, made when a group of one is first
// copied. Until then the link points to a shared marker that stands for "alone, no count yet", so
// that objects that are never shared, and links that leave their group, allocate nothing.
// Joining increments the count; leaving decrements it with acquire-release order, so that the
// member that takes it to zero sees every write the others made before they left.
//
// Two threads may copy the same link at once, and both may find it still alone: the pointer is
// then set with a compare-and-swap, and the loser frees its count and joins the winner's. Every
// access that may meet such a copy goes through an atomic_ref on the pointer.
#include "foundation/core/threads/SharingLink.h"

#include <atomic>
#include <cstdint>
#include <utility>

struct SharingLink::Block {
    std::atomic<std::uint32_t> count{1};
};

namespace {

// The marker of a group of one that has no count yet: an address no count block can have, never
// read through.
template <class Block>
Block* Single() noexcept {
    alignas(Block) static char marker;
    return reinterpret_cast<Block*>(&marker);
}

} // namespace

SharingLink::SharingLink() : block_(Single<Block>()) {}

SharingLink::SharingLink(const SharingLink& other) : block_(nullptr) {
    std::atomic_ref<Block*> shared(const_cast<Block*&>(other.block_));
    Block* block = shared.load(std::memory_order_acquire);
    if (block == Single<Block>()) {
        Block* fresh = new Block; // may throw; nothing has changed yet
        if (shared.compare_exchange_strong(block, fresh, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            block = fresh;
        else
            delete fresh; // another copy made the count first: `block` is now that one
    }
    if (block) block->count.fetch_add(1, std::memory_order_relaxed);
    block_ = block;
}

SharingLink::~SharingLink() {
    LeaveForGood();
}

bool SharingLink::LeaveForGood() noexcept {
    Block* block = std::exchange(block_, nullptr);
    if (!block || block == Single<Block>()) return true;
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    delete block;
    return true;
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
    Block* block =
        std::atomic_ref<Block*>(const_cast<Block*&>(block_)).load(std::memory_order_acquire);
    return !block || block == Single<Block>() || block->count.load(std::memory_order_acquire) == 1;
}

bool SharingLink::Leave() {
    Block* block = block_;
    block_ = Single<Block>();
    if (!block || block == Single<Block>()) return true;
    // The only member keeps its count: nobody else refers to it, nor can join while it leaves.
    if (block->count.load(std::memory_order_acquire) == 1) {
        block_ = block;
        return true;
    }
    if (block->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    // The others left meanwhile: the count is freed, as a group of one needs none.
    delete block;
    return true;
}
