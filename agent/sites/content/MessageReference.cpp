// Taking and releasing a reference to a location's cached message.
#include "agent/sites/content/MessageReference.h"

#include "agent/sites/content/MessageCache.h"

MessageReference::MessageReference(MessageLocation& location)
    : m_message(MessageCache::TheMessageCache().AddReference(location)) {}

MessageReference::~MessageReference() {
    MessageCache::TheMessageCache().DeleteCacheReference(m_message);
}
