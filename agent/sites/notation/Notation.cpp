// The notation's construction, the new-action reset and the packed record's layout.
#include "agent/sites/notation/Notation.h"

#include <array>
#include <cstddef>

namespace {

using NotationBytes = std::array<std::uint8_t, NotationBuffer::size>;

template <class T>
void PutBigEndian(NotationBytes& bytes, std::size_t offset, T value) {
    const auto wide = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(wide >> (8 * (sizeof(T) - 1 - i)));
}

template <class T>
T GetBigEndian(ConstData bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = (value << 8) | bytes.begin()[offset + i];
    return static_cast<T>(value);
}

// Dates are kept as whole seconds since 1970, truncated toward zero, low 32 bits.
std::uint32_t PackDate(Instant at) {
    return static_cast<std::uint32_t>(at.Microseconds() / 1000000);
}

Instant UnpackDate(std::uint32_t seconds) {
    return Instant(static_cast<std::int64_t>(seconds) * 1000000);
}

} // namespace

void ActionState::SetNewAction() {
    m_actionFlags = static_cast<std::uint16_t>((m_actionFlags & contentKindMask) | constrained);
    m_statusCode = 0;
    m_persistentConstraint = 0;
    m_firstActiveCount = 0;
    m_activeCount = 0;
    m_activeLineNumber = 0;
    m_lastActiveLineNumber = 0;
    m_exitCode = 0;
    m_activeStartTime = Instant();
    m_lastActiveTime = Instant();
    m_distributionTime = Instant();
}

Notation::Notation() : m_dateChanged(Instant::Now()) {}

Notation::Notation(const std::uint64_t& id, const PersistentMessageLocationData& location)
    : m_dravinID(id), m_dateChanged(Instant::Now()), m_location(location) {}

void Notation::Pack(NotationBuffer& buffer) const {
    NotationBytes bytes{};
    PutBigEndian(bytes, 0, m_location.flags);
    PutBigEndian(bytes, 4, m_location.rangeBegin);
    PutBigEndian(bytes, 8, m_location.rangeEnd);
    PutBigEndian(bytes, 12, m_location.parentDistance);
    PutBigEndian(bytes, 16, m_dravinID);
    PutBigEndian(bytes, 24, PackDate(m_dateTrue));
    PutBigEndian(bytes, 28, PackDate(m_dateFalse));
    PutBigEndian(bytes, 32, PackDate(m_dateChanged));
    PutBigEndian(bytes, 36, PackDate(m_dateAnalyzed));
    PutBigEndian(bytes, 40, m_reportSequence);
    const ActionState& action = m_actionState;
    PutBigEndian(bytes, 48, action.m_actionFlags);
    PutBigEndian(bytes, 50, action.m_statusCode);
    PutBigEndian(bytes, 51, action.m_persistentConstraint);
    PutBigEndian(bytes, 52, action.m_firstActiveCount);
    PutBigEndian(bytes, 54, action.m_activeCount);
    PutBigEndian(bytes, 56, action.m_activeLineNumber);
    PutBigEndian(bytes, 58, action.m_lastActiveLineNumber);
    PutBigEndian(bytes, 60, action.m_exitCode);
    PutBigEndian(bytes, 64, action.m_activeStartTime.Microseconds());
    PutBigEndian(bytes, 72, action.m_lastActiveTime.Microseconds());
    PutBigEndian(bytes, 80, action.m_distributionTime.Microseconds());
    PutBigEndian(bytes, 88, action.m_runAtTime.Microseconds());
    PutBigEndian(bytes, 96, action.m_largestDownloadSize);
    buffer = NotationBuffer(ConstData(bytes.data(), bytes.size()));
}

void Notation::Unpack(const NotationBuffer& buffer) {
    const ConstData bytes = buffer.Bytes();
    PersistentMessageLocationData location;
    location.flags = GetBigEndian<MessageFlags>(bytes, 0);
    location.rangeBegin = GetBigEndian<std::uint32_t>(bytes, 4);
    location.rangeEnd = GetBigEndian<std::uint32_t>(bytes, 8);
    location.parentDistance = GetBigEndian<std::uint32_t>(bytes, 12);
    if (!(location.rangeBegin < location.rangeEnd)) throw InvalidNotation();
    m_location = location;
    m_dravinID = GetBigEndian<std::uint64_t>(bytes, 16);
    m_dateTrue = UnpackDate(GetBigEndian<std::uint32_t>(bytes, 24));
    m_dateFalse = UnpackDate(GetBigEndian<std::uint32_t>(bytes, 28));
    m_dateChanged = UnpackDate(GetBigEndian<std::uint32_t>(bytes, 32));
    m_dateAnalyzed = UnpackDate(GetBigEndian<std::uint32_t>(bytes, 36));
    m_reportSequence = GetBigEndian<std::uint32_t>(bytes, 40);
    ActionState& action = m_actionState;
    action.m_actionFlags = GetBigEndian<std::uint16_t>(bytes, 48);
    action.m_statusCode = GetBigEndian<std::uint8_t>(bytes, 50);
    action.m_persistentConstraint = GetBigEndian<std::uint8_t>(bytes, 51);
    action.m_firstActiveCount = GetBigEndian<std::uint16_t>(bytes, 52);
    action.m_activeCount = GetBigEndian<std::uint16_t>(bytes, 54);
    action.m_activeLineNumber = GetBigEndian<std::uint16_t>(bytes, 56);
    action.m_lastActiveLineNumber = GetBigEndian<std::uint16_t>(bytes, 58);
    action.m_exitCode = GetBigEndian<std::int32_t>(bytes, 60);
    action.m_activeStartTime = Instant(GetBigEndian<std::int64_t>(bytes, 64));
    action.m_lastActiveTime = Instant(GetBigEndian<std::int64_t>(bytes, 72));
    action.m_distributionTime = Instant(GetBigEndian<std::int64_t>(bytes, 80));
    action.m_runAtTime = Instant(GetBigEndian<std::int64_t>(bytes, 88));
    action.m_largestDownloadSize = GetBigEndian<std::uint64_t>(bytes, 96);
}
