// MessageReference: a scoped reference to the cached message of a location, taken from the
// process-wide message cache (read on first use) and released at the end of the scope.
#pragma once

#include "agent/sites/content/Message.h"

class MessageLocation;

class MessageReference {
public:
    // The location's cached message with one more reference; reading it may throw
    // MessageFileError.
    explicit MessageReference(MessageLocation& location);
    ~MessageReference();
    MessageReference(const MessageReference&) = delete;
    MessageReference& operator=(const MessageReference&) = delete;

    const Message* operator->() const { return m_message; }
    const Message& operator*() const { return *m_message; }

private:
    CachedMessage* m_message;
};
