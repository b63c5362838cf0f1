// Taking and releasing a reference to a location's cached message.
#include "agent/sites/content/MessageReference.h"

#include "agent/sites/content/MessageLocation.h"

namespace {

CachedMessage* CachedMessageOf(MessageLocation& location) {
    if (CachedMessage* cached = location.GetCachedMessage()) return cached;
    return new CachedMessage(location, nullptr);
}

} // namespace

MessageReference::MessageReference(MessageLocation& location)
    : m_message(CachedMessageOf(location)) {
    ++m_message->m_referenceCount;
}

MessageReference::~MessageReference() {
    --m_message->m_referenceCount;
}
