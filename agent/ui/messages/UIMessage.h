// UIMessage: one message between the agent and a user-interface program, the session it belongs
// to and its XML document; UIMessageQueue: the locked first-in-first-out list of messages that
// one thread fills and another empties in one exchange. Both programs move their messages
// through these queues.
#pragma once

#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <list>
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

class UIMessageQueue {
public:
    UIMessageQueue() = default;
    UIMessageQueue(const UIMessageQueue&) = delete;
    UIMessageQueue& operator=(const UIMessageQueue&) = delete;

    // Appends a copy of `message`.
    void WriteMessage(const UIMessage& message);
    // Exchanges the whole queue with `messages`: the caller receives every queued message in
    // order, and the queue keeps what `messages` held (callers pass an empty list).
    void ReadMessages(UIMessageList& messages);
    bool IsEmpty() const;

private:
    mutable AccessLock lock_;
    UIMessageList messages_;
};
