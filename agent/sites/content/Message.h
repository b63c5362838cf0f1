// Message and CachedMessage: what the message cache keeps of one content message, its subject
// and where its body starts, read from the message's header in its content file.
// MessageFileReadingPath reads raw bytes of a content file that its caller has opened.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <memory>

class MessageCache;
class MessageFile;
class MessageLocation;

class Message {
public:
    // Reads the header of the location's message through the open-file cache. Any failure is
    // written to the agent log and leaves as MessageFileError for the location's file.
    explicit Message(const MessageLocation& location);

    // The subject as a NUL-terminated text; null when the message's range ended before its body.
    const char* Subject() const { return m_subject.get(); }
    std::uint32_t Start() const { return m_start; }
    std::uint32_t BodyStart() const { return m_bodyStart; }
    bool Reading() const { return m_reading; }

    // Keeps the two offsets and a copy of `subject`, and ends the reading.
    void AdviceStart(std::uint32_t start, std::uint32_t bodyStart, ConstData subject);

private:
    std::unique_ptr<char[]> m_subject;
    std::uint32_t m_start;
    std::uint32_t m_bodyStart;
    bool m_reading = true;
};

class CachedMessage : public Message {
public:
    // Reads the message and attaches itself to the location.
    CachedMessage(MessageLocation& location, MessageCache* cache);
    CachedMessage(const CachedMessage&) = delete;
    CachedMessage& operator=(const CachedMessage&) = delete;
    ~CachedMessage();

    void CreatorMoved(MessageLocation* location) { m_creator = location; }
    MessageLocation& Creator() const { return *m_creator; }
    MessageCache* Cache() const { return m_cache; }

    // Reference count and free-list links, kept for the cache.
    std::uint32_t m_referenceCount = 0;
    CachedMessage* m_next = nullptr;
    CachedMessage* m_previous = nullptr;

private:
    MessageCache* m_cache;
    MessageLocation* m_creator;
};

class MessageFileReadingPath {
public:
    explicit MessageFileReadingPath(MessageFile& file) : m_file(file) {}
    // Reads exactly `size` bytes at `offset` of the open file into `buffer`; a file too short
    // throws the file layer's read error.
    void Read(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size);

private:
    MessageFile& m_file;
};
