// UICommandQueue: every operation under the queue's lock.
#include "ui/clientui/UICommandQueue.h"

#include <utility>

void UICommandQueue::WriteMessage(std::unique_ptr<UICommand> command) {
    const AccessLocker locker(lock_);
    commands_.push_back(std::move(command));
}

void UICommandQueue::ReadMessages(UICommandList& commands) {
    const AccessLocker locker(lock_);
    commands_.swap(commands);
}

void UICommandQueue::QueueCommand(UICommandType type, std::uint64_t actionID, std::int32_t minutes,
                                  std::uint64_t deadlineSeconds) {
    WriteMessage(std::make_unique<UICommand>(type, actionID, minutes,
                                             static_cast<std::uint32_t>(deadlineSeconds)));
}
