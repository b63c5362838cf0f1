// UIDataQueue: a first-in-first-out queue of owned items from one thread to another, with the
// flags that the user-interface manager sets for the main thread beside it, and the deep-sleep
// event, which is set while the wake-from-deep-sleep flag is. Every operation is safe from any
// thread; a duplicate control command is not queued twice.
#pragma once

#include "agent/settings/process/UnixEvent.h"
#include "agent/ui/UIData.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

using UIDataList = std::deque<std::unique_ptr<UIData>>;

class UIDataQueue {
public:
    UIDataQueue() = default;
    UIDataQueue(const UIDataQueue&) = delete;
    UIDataQueue& operator=(const UIDataQueue&) = delete;

    // Appends `item` unless it is a command equal to one already queued; a duplicate stays with
    // the caller (`item` keeps it). Returns whether the item was taken.
    bool WriteMessage(std::unique_ptr<UIData>& item);
    // Exchanges the whole queue with `items` (callers pass an empty list).
    void ReadMessages(UIDataList& items);
    // False when the queue is empty; else moves the first item into `item`.
    bool ReadMessage(std::unique_ptr<UIData>& item);
    // False when no item is one that `which` accepts; else moves the first such item into `item`
    // (a producer that makes room for a newer item of its own).
    bool TakeFirst(const std::function<bool(const UIData&)>& which, std::unique_ptr<UIData>& item);
    bool IsPendingMessage() const;
    // How many items wait.
    std::size_t Size() const;
    // The same test as a hint, without waiting for the lock.
    bool PeekPendingMessage() const { return pending.load(std::memory_order_relaxed); }

    // Stores the flag, then sets the deep-sleep event when it is true and resets it when false.
    void SetWakeFromDeepSleepCommand(bool value);
    bool HasWakeFromDeepSleepCommand() const { return wakeFromDeepSleep; }
    // Ends a power-save wait on it when the wake flag is set.
    const UnixPlatform::Event& GetDeepSleepEvent() const { return deepSleepEvent; }
    void SetRestartCommand(bool value) { restartCommand = value; }
    bool HasRestartCommand() const { return restartCommand; }
    // Whether the queue's reader is configured to take its items: while it is not, a writer
    // that knows drops what it would queue, which nothing would take.
    void SetReaderConfigured(bool value) { readerConfigured = value; }
    bool ReaderConfigured() const { return readerConfigured; }
    void SetChildUIActiveOneShot() { childUIActiveOneShot = true; }
    // Returns the flag and clears it.
    bool GetChildUIActiveOneShot() { return childUIActiveOneShot.exchange(false); }

    // Whether `item` may join `items`: anything but a command equal to a queued one, by the rule
    // of its id (the gather-action commands by id alone, the gather-hash commands by their second
    // argument, the others by their first and second).
    static bool IsUniqueCommand(const UIDataList& items, const UIData& item);

private:
    mutable std::recursive_mutex lock;
    UIDataList items;
    std::atomic<bool> pending{false};
    std::atomic<bool> wakeFromDeepSleep{false};
    UnixPlatform::Event deepSleepEvent;
    std::atomic<bool> restartCommand{false};
    std::atomic<bool> childUIActiveOneShot{false};
    std::atomic<bool> readerConfigured{false};
};
