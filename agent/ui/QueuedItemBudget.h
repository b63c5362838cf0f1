// QueuedItemBudget: the room one producer's items may take in a queue toward another thread, in
// items and in bytes. The producer takes room for an item before it queues it; the item gives its
// room back when it is destroyed, that is when its consumer is done with it, when the queue
// refuses it as a duplicate, when the producer takes it out again to make room for a newer one,
// or when the queue goes with it, also after the producer has gone: items hold the budget by a
// shared pointer. Every operation is safe from any thread.
#pragma once

#include "agent/ui/UIData.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

class QueuedItemBudget {
public:
    QueuedItemBudget(std::size_t maxItems, std::size_t maxBytes)
        : maxItems_(maxItems), maxBytes_(maxBytes) {}
    QueuedItemBudget(const QueuedItemBudget&) = delete;
    QueuedItemBudget& operator=(const QueuedItemBudget&) = delete;

    // Counts an item of `bytes` in when it fits both bounds; false when it does not.
    bool Take(std::size_t bytes);
    void Release(std::size_t bytes);
    // What is counted in now.
    std::size_t Items() const;
    std::size_t Bytes() const;

private:
    mutable std::mutex lock_;
    const std::size_t maxItems_;
    const std::size_t maxBytes_;
    std::size_t items_ = 0;
    std::size_t bytes_ = 0;
};

// The room an item holds in a budget, given back when the item is destroyed.
class HeldRoom {
public:
    HeldRoom(std::shared_ptr<QueuedItemBudget> budget, std::size_t bytes)
        : budget_(std::move(budget)), bytes_(bytes) {}
    virtual ~HeldRoom() { budget_->Release(bytes_); }
    HeldRoom(const HeldRoom&) = delete;
    HeldRoom& operator=(const HeldRoom&) = delete;
    const QueuedItemBudget& Budget() const { return *budget_; }

private:
    const std::shared_ptr<QueuedItemBudget> budget_;
    const std::size_t bytes_;
};

// An item that holds room in a budget from its making to its destruction.
template <class Item>
class BudgetedItem final : public Item, public HeldRoom {
public:
    template <class... Arguments>
    BudgetedItem(std::shared_ptr<QueuedItemBudget> budget, std::size_t bytes,
                 Arguments&&... arguments)
        : Item(std::forward<Arguments>(arguments)...), HeldRoom(std::move(budget), bytes) {}
};

// An `Item` made of `arguments` that holds room for `bytes` in `budget`; null when there is none.
template <class Item, class... Arguments>
std::unique_ptr<UIData> MakeBudgetedItem(const std::shared_ptr<QueuedItemBudget>& budget,
                                         std::size_t bytes, Arguments&&... arguments) {
    if (!budget->Take(bytes)) return nullptr;
    try {
        return std::make_unique<BudgetedItem<Item>>(budget, bytes,
                                                    std::forward<Arguments>(arguments)...);
    } catch (...) {
        budget->Release(bytes);
        throw;
    }
}

// Whether `item` holds room in `budget`.
bool HoldsRoomIn(const UIData& item, const QueuedItemBudget& budget);
