// UIMessage: one message between the agent and a user-interface program, the session it belongs
// to and its XML document; UIMessageQueue: the locked first-in-first-out list of messages that
// one thread fills and another empties in one exchange. Both programs move their messages
// through these queues. A queue that another process fills is written with a bound on what one
// session may have queued at a time, in messages and in bytes of documents.
#pragma once

#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

struct UIMessage {
    UIMessage() = default;
    UIMessage(std::uint32_t id, CopiedUString<UTF8> text) : id(id), text(std::move(text)) {}

    // The session identifier of the channel the message came from or goes to (0 in the
    // user-interface program).
    std::uint32_t id = 0;
    // The document, UTF-8.
    CopiedUString<UTF8> text;
};

using UIMessageList = std::list<UIMessage>;

// At most `messages` messages of one session, holding at most `bytes` bytes of documents.
struct UIMessageBound {
    std::size_t messages;
    std::size_t bytes;
};

class UIMessageQueue {
public:
    UIMessageQueue() = default;
    UIMessageQueue(const UIMessageQueue&) = delete;
    UIMessageQueue& operator=(const UIMessageQueue&) = delete;

    // Appends a copy of `message`.
    void WriteMessage(const UIMessage& message);
    // Appends a copy of `message` when the messages of its session queued with it stay within
    // `bound`; otherwise queues nothing and returns false.
    bool WriteMessageWithin(const UIMessage& message, const UIMessageBound& bound);
    // Exchanges the whole queue with `messages`: the caller receives every queued message in
    // order, and the queue keeps what `messages` held (callers pass an empty list).
    void ReadMessages(UIMessageList& messages);
    bool IsEmpty() const;

    // What the session `id` has queued now.
    UIMessageBound Queued(std::uint32_t id) const;

private:
    // Adds `message` to its session's count.
    void Count(const UIMessage& message);

    mutable AccessLock lock_;
    UIMessageList messages_;
    // What each session with queued messages has queued.
    std::map<std::uint32_t, UIMessageBound> queued_;
};
