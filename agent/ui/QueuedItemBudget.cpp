// Counting one producer's items in and out of a queue.
#include "agent/ui/QueuedItemBudget.h"

bool QueuedItemBudget::Take(std::size_t bytes) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (items_ >= maxItems_ || bytes > maxBytes_ - bytes_) return false;
    ++items_;
    bytes_ += bytes;
    return true;
}

void QueuedItemBudget::Release(std::size_t bytes) {
    const std::lock_guard<std::mutex> hold(lock_);
    --items_;
    bytes_ -= bytes;
}

std::size_t QueuedItemBudget::Items() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return items_;
}

std::size_t QueuedItemBudget::Bytes() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return bytes_;
}

bool HoldsRoomIn(const UIData& item, const QueuedItemBudget& budget) {
    const auto* held = dynamic_cast<const HeldRoom*>(&item);
    return held != nullptr && &held->Budget() == &budget;
}
