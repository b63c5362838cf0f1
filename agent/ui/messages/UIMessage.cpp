// UIMessageQueue: every operation under the queue's lock. The counts of each session's queued
// messages follow every change of the list.
#include "agent/ui/messages/UIMessage.h"

// Keeps a list of messages and a tally per session in step, so that a bounded write decides from
// the tally without walking the list. Count takes no lock itself: its callers already hold it.
void UIMessageQueue::Count(const UIMessage& message) {
    UIMessageBound& queued = queued_[message.id];
    ++queued.messages;
    queued.bytes += message.text.SizeInUnits();
}

void UIMessageQueue::WriteMessage(const UIMessage& message) {
    const AccessLocker locker(lock_);
    messages_.push_back(message);
    Count(message);
}

bool UIMessageQueue::WriteMessageWithin(const UIMessage& message, const UIMessageBound& bound) {
    const AccessLocker locker(lock_);
    const auto found = queued_.find(message.id);
    // Looking up with find leaves no entry behind for a session whose message is refused.
    const UIMessageBound queued = found != queued_.end() ? found->second : UIMessageBound{0, 0};
    // The bound is inclusive: with a bound of 2 messages, the second is queued and the third
    // refused.
    if (queued.messages + 1 > bound.messages ||
        queued.bytes + message.text.SizeInUnits() > bound.bytes)
        return false;
    messages_.push_back(message);
    Count(message);
    return true;
}

void UIMessageQueue::ReadMessages(UIMessageList& messages) {
    const AccessLocker locker(lock_);
    messages_.swap(messages);
    // The tally described the list just handed over, so it is rebuilt from what the caller passed
    // in.
    queued_.clear();
    for (const UIMessage& message : messages_)
        Count(message);
}

bool UIMessageQueue::IsEmpty() const {
    const AccessLocker locker(lock_);
    return messages_.empty();
}

UIMessageBound UIMessageQueue::Queued(std::uint32_t id) const {
    const AccessLocker locker(lock_);
    const auto found = queued_.find(id);
    return found != queued_.end() ? found->second : UIMessageBound{0, 0};
}
