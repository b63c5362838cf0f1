// The advice-list reader base: advice indices of the messages of a file while it is read, the
// index shifts of removals, and the number helpers its subclasses share; the whole-file driver
// and the reader that looks for an action's id.
#include "agent/sites/advice/AdviceListReceiver.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "foundation/core/bytes/Ascii.h"

#include <limits>

Stopwatch AdviceListReceiver::backgroundTimer = [] {
    Stopwatch clock;
    clock.Start();
    return clock;
}();
InspectorContext* AdviceListReceiver::context = nullptr;
bool AdviceListReceiver::s_gotStart = false;

namespace {

// The parent distance of the entry at `index`; 0 for an index the list does not hold, so that a
// reader whose subclass appended nothing stays where it is.
std::uint32_t ParentDistanceAt(const ContentAdviceList& list, std::uint32_t index) {
    return index < list.Count() ? list[index].ParentDistance() : 0;
}

void AdjustIndex(std::uint32_t& index, std::uint32_t first, std::uint32_t end) {
    if (index < first) return;
    if (index < end) throw InvalidIndex();
    index -= end - first;
}

} // namespace

AdviceListReceiver::AdviceListReceiver(ContentAdviceList& list) : m_list(list) {
    m_list.Register(this);
}

AdviceListReceiver::AdviceListReceiver(ContentAdviceList& list, MessageFile& file)
    : AdviceListReceiver(list) {
    // Virtual dispatch reaches only this class while it is being constructed.
    StartFile(file);
}

AdviceListReceiver::~AdviceListReceiver() {
    m_list.Unregister(this);
}

void AdviceListReceiver::Reset() {
    DigestReceiver::Reset();
    m_baseIndex = m_file ? m_list.StartFile(*m_file) : m_list.Count();
    m_currentIndex = m_parentIndex = m_containerIndex = m_baseIndex;
    m_messageCount = 0;
    s_gotStart = false;
    m_released = false;
}

void AdviceListReceiver::Start(std::uint64_t position) {
    DigestReceiver::Start(position);
    m_currentIndex = m_baseIndex + m_messageCount;
    ++m_messageCount;
    m_parentIndex = m_containerIndex;
    s_gotStart = true;
}

LineReceiver& AdviceListReceiver::StartBody(std::uint64_t position) {
    LineReceiver& body = DigestReceiver::StartBody(position);
    if (!IgnoreBody()) m_containerIndex = m_currentIndex;
    return body;
}

void AdviceListReceiver::ReceiveEnd(std::uint64_t position) {
    DigestReceiver::ReceiveEnd(position);
    const std::uint32_t last = m_baseIndex + m_messageCount - 1;
    if (IgnoreBody()) {
        m_currentIndex = last;
    } else if (s_gotStart && m_currentIndex == last) {
        // A container that ended without a message inside: the messages after it belong to its
        // parent again, not to it.
        m_containerIndex = m_parentIndex;
    } else {
        m_currentIndex -= ParentDistanceAt(m_list, m_currentIndex);
        m_parentIndex -= ParentDistanceAt(m_list, m_parentIndex);
        m_containerIndex = m_parentIndex;
    }
    s_gotStart = false;
}

bool AdviceListReceiver::ParentIsRelevant() const {
    if (m_currentIndex == m_parentIndex) return true;
    return m_list[m_parentIndex].HasFlag(MessageFlag::relevant);
}

void AdviceListReceiver::GetParentAttributes(bool& multiActionGroup, bool& actionContent70) const {
    multiActionGroup = actionContent70 = false;
    if (m_currentIndex == m_parentIndex) return;
    const MessageLocation& parent = m_list[m_parentIndex];
    multiActionGroup = parent.HasFlag(MessageFlag::multiActionGroup);
    actionContent70 = parent.HasFlag(MessageFlag::actionContent70);
}

void AdviceListReceiver::AdjustIndices(std::uint32_t first, std::uint32_t end, bool) {
    if (m_released) return;
    AdjustIndex(m_currentIndex, first, end);
    AdjustIndex(m_containerIndex, first, end);
    AdjustIndex(m_parentIndex, first, end);
    AdjustIndex(m_baseIndex, first, end);
}

std::uint8_t AdviceListReceiver::ConstDataToUint8(ConstData text) {
    unsigned value = 0;
    for (std::uint8_t byte : text) {
        if (byte < '0' || byte > '9') break;
        value = value * 10 + (byte - '0');
        if (value > 255) return 0;
    }
    return static_cast<std::uint8_t>(value);
}

std::uint32_t AdviceListReceiver::ConstDataToUint32(ConstData text) {
    const std::uint64_t value = ConstDataToUint64(text);
    return value > std::numeric_limits<std::uint32_t>::max() ? 0
                                                             : static_cast<std::uint32_t>(value);
}

std::int64_t AdviceListReceiver::tfloor(const TimeInterval& t, const TimeInterval& p) {
    const std::int64_t time = t.Microseconds();
    const std::int64_t period = p.Microseconds();
    return time >= 0 ? time / period : (time - period + 1) / period;
}

ActionExistsReceiver::ActionExistsReceiver(std::uint64_t id) : m_wanted(id), m_id(id ^ 1) {}

void ActionExistsReceiver::Start(std::uint64_t position) {
    DigestReceiver::Start(position);
    m_id = m_wanted ^ 1;
}

DataReceiver& ActionExistsReceiver::StartField(std::uint64_t, ConstData name) {
    if (Ascii::EqualIgnoringCase(name, ConstData("content-type"))) return ContentTypeField();
    if (Ascii::EqualIgnoringCase(name, ConstData("x-dravin-id"))) return m_idMaker(m_id);
    return DataReceiver::Ignore();
}

LineReceiver& ActionExistsReceiver::StartBody(std::uint64_t position) {
    LineReceiver& body = DigestReceiver::StartBody(position);
    if (IgnoreBody() && m_id == m_wanted) m_found = true;
    return body;
}
