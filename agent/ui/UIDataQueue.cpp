// The queue between two threads and its duplicate-command rule.
#include "agent/ui/UIDataQueue.h"

#include <algorithm>

namespace {

bool SameQueuedCommand(const UICommandData& queued, const UICommandData& incoming) {
    if (queued.command != incoming.command) return false;
    switch (incoming.command) {
    case ClientCommandID::GatherAction:
    case ClientCommandID::GatherActionMV:
        return true;
    case ClientCommandID::GatherHash:
    case ClientCommandID::GatherHashMV:
        return queued.argument2 == incoming.argument2;
    default:
        return queued.argument1 == incoming.argument1 && queued.argument2 == incoming.argument2;
    }
}

} // namespace

bool UIDataQueue::IsUniqueCommand(const UIDataList& items, const UIData& item) {
    if (item.Type() != UICommandData::messageType) return true;
    const auto& incoming = static_cast<const UICommandData&>(item);
    for (const auto& queued : items) {
        if (queued->Type() != UICommandData::messageType) continue;
        if (SameQueuedCommand(static_cast<const UICommandData&>(*queued), incoming)) return false;
    }
    return true;
}

bool UIDataQueue::WriteMessage(std::unique_ptr<UIData>& item) {
    if (!item) return false;
    std::lock_guard guard(lock);
    if (!IsUniqueCommand(items, *item)) return false;
    items.push_back(std::move(item));
    pending = true;
    return true;
}

void UIDataQueue::ReadMessages(UIDataList& taken) {
    std::lock_guard guard(lock);
    items.swap(taken);
    pending = !items.empty();
}

std::size_t UIDataQueue::Size() const {
    std::lock_guard guard(lock);
    return items.size();
}

bool UIDataQueue::ReadMessage(std::unique_ptr<UIData>& item) {
    std::lock_guard guard(lock);
    if (items.empty()) return false;
    item = std::move(items.front());
    items.pop_front();
    pending = !items.empty();
    return true;
}

bool UIDataQueue::TakeFirst(const std::function<bool(const UIData&)>& which,
                            std::unique_ptr<UIData>& item) {
    std::lock_guard guard(lock);
    const auto found =
        std::find_if(items.begin(), items.end(),
                     [&](const std::unique_ptr<UIData>& queued) { return which(*queued); });
    if (found == items.end()) return false;
    item = std::move(*found);
    items.erase(found);
    pending = !items.empty();
    return true;
}

bool UIDataQueue::IsPendingMessage() const {
    std::lock_guard guard(lock);
    return !items.empty();
}

void UIDataQueue::SetWakeFromDeepSleepCommand(bool value) {
    wakeFromDeepSleep = value;
    if (value)
        deepSleepEvent.SetEvent();
    else
        deepSleepEvent.ResetEvent();
}
