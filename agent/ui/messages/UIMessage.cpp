// UIMessageQueue: every operation under the queue's lock.
#include "agent/ui/messages/UIMessage.h"

void UIMessageQueue::WriteMessage(const UIMessage& message) {
    const AccessLocker locker(lock_);
    messages_.push_back(message);
}

void UIMessageQueue::ReadMessages(UIMessageList& messages) {
    const AccessLocker locker(lock_);
    messages_.swap(messages);
}

bool UIMessageQueue::IsEmpty() const {
    const AccessLocker locker(lock_);
    return messages_.empty();
}
