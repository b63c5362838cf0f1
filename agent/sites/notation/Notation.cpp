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

void ActionState::SetRelevant() {
    m_actionFlags = static_cast<std::uint16_t>((m_actionFlags | constrained) & ~0x8B00u);
    if (m_statusCode != 8) m_statusCode = 0;
    m_activeCount = 0;
    m_distributionTime = Instant();
    m_runAtTime = Instant();
}

void ActionState::SetActive() {
    m_actionFlags =
        static_cast<std::uint16_t>((m_actionFlags & ~(constrained | exitCodeValid)) | beenStarted);
    m_statusCode = 0;
    if (m_activeCount == 0) ++m_firstActiveCount;
    ++m_activeCount;
    m_activeLineNumber = 0;
    m_activeStartTime = Instant::Now();
    m_exitCode = 0;
}

void ActionState::SetGroupActive() {
    m_actionFlags = static_cast<std::uint16_t>((m_actionFlags & ~constrained) | beenStarted);
    m_statusCode = 0;
    if (m_activeCount == 0) ++m_firstActiveCount;
    ++m_activeCount;
    m_activeLineNumber = 0;
    m_lastActiveLineNumber = 0xFFFF;
    m_activeStartTime = Instant::Now();
}

void ActionState::SetInactive() {
    m_actionFlags = static_cast<std::uint16_t>(m_actionFlags & ~constrained);
    m_statusCode = 0;
    m_lastActiveLineNumber = m_activeLineNumber;
    m_lastActiveTime = Instant::Now();
    m_distributionTime = Instant();
}

void ActionState::SetInactiveFailure(std::uint8_t code) {
    m_actionFlags = static_cast<std::uint16_t>(m_actionFlags | constrained);
    m_statusCode = code;
    m_lastActiveLineNumber = m_activeLineNumber;
    m_lastActiveTime = Instant::Now();
    m_distributionTime = Instant();
}

void ActionState::SetGroupInactive() {
    const bool kept =
        m_statusCode == 213 || m_statusCode == 215 || m_statusCode == 226 || m_statusCode == 228;
    if ((m_actionFlags & constrained) != 0 && !kept) {
        m_actionFlags = static_cast<std::uint16_t>(m_actionFlags & ~constrained);
        m_statusCode = 0;
    }
    m_lastActiveLineNumber = 0;
    m_lastActiveTime = Instant::Now();
    m_distributionTime = Instant();
}

void ActionState::SetGroupInactiveFailure(std::uint8_t code) {
    m_actionFlags = static_cast<std::uint16_t>(m_actionFlags | constrained);
    m_statusCode = code;
    m_lastActiveLineNumber = 0;
    m_lastActiveTime = Instant::Now();
    m_distributionTime = Instant();
}

void Notation::SetInTrash(bool on) {
    SetFlag(MessageFlag::inTrash, on);
    m_dateFalse = on ? Instant::Now() : Instant();
}

void Notation::SetRelevant(bool on) {
    if (on) {
        m_actionState.SetRelevant();
        SetFlag(MessageFlag::relevant | MessageFlag::beenRelevant, true);
        m_dateTrue = Instant::Now();
        SetFlag(MessageFlag::userRead, false);
    } else {
        SetFlag(MessageFlag::relevant, false);
        m_dateFalse = Instant::Now();
    }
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
    UnpackState(bytes);
}

void Notation::Transfer(const NotationBuffer& buffer) {
    const ConstData bytes = buffer.Bytes();
    m_location.flags = GetBigEndian<MessageFlags>(bytes, 0);
    UnpackState(bytes);
}

void Notation::UnpackState(ConstData bytes) {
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

namespace {

// Where the fields of one older layout lie; a negative offset marks a field the layout lacks.
struct LegacyLayout {
    std::size_t size;
    bool flagByteOnly;     // only byte 0 holds flags
    int idOffset;          // content id
    bool id32;             // the id is 32 bits wide
    int datesOffset;       // the four dates
    bool packedActionWord; // types 0-2: the action word at 40 and the counts at 44
    int actionOffset;      // types 3-4: where the action flags lie
};

LegacyLayout LayoutOf(Notation::NotationBufferType type) {
    switch (type) {
    case Notation::bufferType0:
        return {80, true, 20, true, 24, true, 0};
    case Notation::bufferType1:
        return {80, false, 16, true, 20, true, 0};
    case Notation::bufferType2:
        return {80, false, 16, false, 24, true, 0};
    case Notation::bufferType3:
        return {96, false, 16, false, 24, false, 40};
    case Notation::bufferType4:
        return {104, false, 16, false, 24, false, 48};
    case Notation::bufferType5:
    case Notation::bufferType6:
        return {NotationBuffer::size5, false, 0, false, 0, false, 0};
    }
    throw NotationBufferSizeError();
}

} // namespace

std::size_t Notation::LegacyRecordSize(NotationBufferType type) {
    return LayoutOf(type).size;
}

NotationBuffer Notation::ConvertLegacy(NotationBufferType type, ConstData record) {
    const LegacyLayout layout = LayoutOf(type);
    if (record.Size() != layout.size) throw NotationBufferSizeError();
    if (type == bufferType5 || type == bufferType6) return NotationBuffer::Widen(record);

    NotationBytes out{};
    MessageFlags flags =
        layout.flagByteOnly ? record.begin()[0] : GetBigEndian<MessageFlags>(record, 0);
    for (std::size_t offset = 4; offset < 16; offset += 4)
        PutBigEndian(out, offset, GetBigEndian<std::uint32_t>(record, offset));
    const auto idAt = static_cast<std::size_t>(layout.idOffset);
    PutBigEndian(out, 16,
                 layout.id32 ? std::uint64_t{GetBigEndian<std::uint32_t>(record, idAt)}
                             : GetBigEndian<std::uint64_t>(record, idAt));
    const auto datesAt = static_cast<std::size_t>(layout.datesOffset);
    for (std::size_t i = 0; i < 16; i += 4)
        PutBigEndian(out, 24 + i, GetBigEndian<std::uint32_t>(record, datesAt + i));

    if (layout.packedActionWord) {
        const auto word = GetBigEndian<std::uint32_t>(record, 40);
        PutBigEndian(out, 48, static_cast<std::uint16_t>(word >> 24));
        PutBigEndian(out, 50, static_cast<std::uint8_t>(word >> 16));
        PutBigEndian(out, 52, static_cast<std::uint16_t>(word));
        const auto counts = GetBigEndian<std::uint32_t>(record, 44);
        PutBigEndian(out, 54, static_cast<std::uint16_t>(counts >> 16));
        PutBigEndian(out, 56, static_cast<std::uint16_t>(counts));
        PutBigEndian(out, 64, GetBigEndian<std::int64_t>(record, 48));
        PutBigEndian(out, 58, GetBigEndian<std::uint16_t>(record, 56));
        PutBigEndian(out, 72, GetBigEndian<std::int64_t>(record, 64));
        PutBigEndian(out, 80, GetBigEndian<std::int64_t>(record, 72));
    } else {
        const auto at = static_cast<std::size_t>(layout.actionOffset);
        PutBigEndian(out, 48, GetBigEndian<std::uint16_t>(record, at));
        PutBigEndian(out, 50, GetBigEndian<std::uint8_t>(record, at + 2));
        PutBigEndian(out, 51, GetBigEndian<std::uint8_t>(record, at + 3));
        PutBigEndian(out, 52, GetBigEndian<std::uint16_t>(record, at + 4));
        PutBigEndian(out, 54, GetBigEndian<std::uint16_t>(record, at + 6));
        PutBigEndian(out, 56, GetBigEndian<std::uint16_t>(record, at + 8));
        PutBigEndian(out, 64, GetBigEndian<std::int64_t>(record, at + 16));
        PutBigEndian(out, 58, GetBigEndian<std::uint16_t>(record, at + 24));
        PutBigEndian(out, 72, GetBigEndian<std::int64_t>(record, at + 32));
        PutBigEndian(out, 80, GetBigEndian<std::int64_t>(record, at + 40));
        PutBigEndian(out, 88, GetBigEndian<std::int64_t>(record, at + 48));
    }
    if (GetBigEndian<std::uint32_t>(record, datesAt) != 0 || (flags & MessageFlag::relevant) != 0)
        flags |= MessageFlag::beenRelevant;
    PutBigEndian(out, 0, flags);
    return NotationBuffer(ConstData(out.data(), out.size()));
}
