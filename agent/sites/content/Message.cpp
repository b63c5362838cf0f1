// Reading a content message's subject and body offset from its header, and raw reads of a
// content file.
#include "agent/sites/content/Message.h"

#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

std::uint32_t MessageOffset(std::uint64_t offset) {
    if (offset > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
    return static_cast<std::uint32_t>(offset);
}

// Keeps the first 256 bytes of a field's value.
class SubjectCollector final : public DataReceiver {
public:
    static constexpr std::size_t capacity = 256;

    void Start() override { m_size = 0; }
    void Receive(ConstData bytes) override {
        const std::size_t take = std::min<std::size_t>(bytes.Size(), capacity - m_size);
        std::copy_n(bytes.begin(), take, m_bytes.begin() + m_size);
        m_size += take;
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    ConstData Value() const { return ConstData(m_bytes.data(), m_size); }

private:
    std::array<std::uint8_t, capacity> m_bytes{};
    std::size_t m_size = 0;
};

// Collects the subject of one message and hands it to the message when the body begins.
class MessageFieldReceiver final : public MessageReceiver {
public:
    explicit MessageFieldReceiver(Message& message) : m_message(message) {}

    void Start(std::uint64_t position) override {
        m_subject.Start();
        m_start = MessageOffset(position);
    }
    DataReceiver& StartField(std::uint64_t, ConstData name) override {
        if (name == ConstData("subject")) return m_subject;
        return DataReceiver::Ignore();
    }
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override {
        m_message.AdviceStart(m_start, MessageOffset(position), m_subject.Value());
        return IgnoreLineReceiver::Instance(); // body lines are not needed
    }
    // optional: the message's start and subject were handed on when its body began, and its body
    // lines are not kept
    void ReceiveEnd(std::uint64_t) override {}

private:
    Message& m_message;
    SubjectCollector m_subject;
    std::uint32_t m_start = 0;
};

} // namespace

Message::Message(const MessageLocation& location)
    : m_start(location.Start()), m_bodyStart(location.Start()) {
    MessageFile& file = location.File();
    try {
        OpenFileUse use(file);
        MessageFieldReceiver fields(*this);
        MessageMaker messages(fields);
        LineMaker lines(messages);
        lines.Start(location.Start());
        std::array<std::uint8_t, 1024> block;
        const std::uint64_t end = std::uint64_t{location.Start()} + location.Length();
        for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(),
                                  location.Start(), end);
             loop.Unfinished(); ++loop) {
            lines.Receive(*loop);
            if (!m_reading) break;
        }
        // The lines are not ended: the message maker would take the end of a range that stops
        // inside the header for the start of an empty body, and the message has none.
    } catch (...) {
        m_subject.reset();
        ContentLog::MakeEntry("MFE: Turning ... into MessageFileError in Message constructor");
        throw MessageFileError(file);
    }
}

void Message::AdviceStart(std::uint32_t start, std::uint32_t bodyStart, ConstData subject) {
    m_subject = std::make_unique<char[]>(subject.Size() + 1);
    std::memcpy(m_subject.get(), subject.begin(), subject.Size());
    m_subject[subject.Size()] = '\0';
    m_start = start;
    m_bodyStart = bodyStart;
    m_reading = false;
}

CachedMessage::CachedMessage(MessageLocation& location, MessageCache* cache)
    : Message(location), m_cache(cache), m_creator(&location) {
    location.SetMessage(this);
}

CachedMessage::~CachedMessage() {
    m_creator->SetMessage(nullptr);
}

void MessageFileReadingPath::Read(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size) {
    FileReader reader;
    reader.Start(m_file.ReadingPath(), offset);
    reader >> Data(buffer, size);
}
