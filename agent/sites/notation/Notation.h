// Notation: the persistent state of one content message (its flags, the moments its relevance
// last turned true and false, when it last changed and was last analysed, its place in its
// content file), with the embedded ActionState of an action message. Pack and Unpack move it to
// and from the 104-byte NotationBuffer: dates as whole 32-bit seconds, action times as 64-bit
// microseconds, everything big-endian.
#pragma once

#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/NotationBuffer.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>

// A stored record whose range begin is not below its range end.
class InvalidNotation : public DebuggableException {};

// Flags, range and parent distance: the part of a message location that its notation keeps.
struct PersistentMessageLocationData {
    MessageFlags flags = 0;
    std::uint32_t rangeBegin = 0;
    std::uint32_t rangeEnd = 0;
    std::uint32_t parentDistance = 0;
};

class ActionState {
public:
    // Action flag bits.
    static constexpr std::uint16_t constrained = 0x1;
    // The content kind: one of 0x08-0x80 once the message is classified.
    static constexpr std::uint16_t contentKindMask = 0x00F8;

    std::uint16_t m_actionFlags = constrained;
    std::uint8_t m_statusCode = 0;
    std::uint8_t m_persistentConstraint = 0;
    std::uint16_t m_firstActiveCount = 0;
    std::uint16_t m_activeCount = 0;
    std::uint16_t m_activeLineNumber = 0;
    std::uint16_t m_lastActiveLineNumber = 0;
    std::int32_t m_exitCode = 0;
    Instant m_activeStartTime;
    Instant m_lastActiveTime;
    Instant m_distributionTime;
    Instant m_runAtTime;
    std::uint64_t m_largestDownloadSize = 0;

    // Back to a new action: keeps only the content kind and sets 0x1; status, constraint,
    // counters, line numbers and exit code 0; active start, last active and distribution time
    // zero. The run-at time and the largest download size stay.
    void SetNewAction();

    bool operator==(const ActionState&) const = default;
};

class Notation {
public:
    // Content id 0, dates zero except date changed = now, a new action state, location data 0.
    Notation();
    Notation(const std::uint64_t& id, const PersistentMessageLocationData& location);

    std::uint64_t DravinID() const { return m_dravinID; }
    MessageFlags Flags() const { return m_location.flags; }
    const PersistentMessageLocationData& LocationData() const { return m_location; }
    Instant DateTrue() const { return m_dateTrue; }
    Instant DateFalse() const { return m_dateFalse; }
    Instant DateChanged() const { return m_dateChanged; }
    Instant DateAnalyzed() const { return m_dateAnalyzed; }
    std::uint32_t ReportSequence() const { return m_reportSequence; }
    ActionState& GetActionState() { return m_actionState; }
    const ActionState& GetActionState() const { return m_actionState; }

    void SetDateTrue(const Instant& at) { m_dateTrue = at; }
    void SetDateFalse(const Instant& at) { m_dateFalse = at; }
    void SetDateChanged(const Instant& at) { m_dateChanged = at; }
    void SetDateAnalyzed(const Instant& at) { m_dateAnalyzed = at; }
    void SetReportSequence(std::uint32_t sequence) { m_reportSequence = sequence; }
    void SetDravinID(const std::uint64_t& id) { m_dravinID = id; }
    // The message's flag word as the notation keeps it.
    void SetFlags(MessageFlags flags) { m_location.flags = flags; }

    // The 104-byte record of this notation.
    void Pack(NotationBuffer& buffer) const;
    // Every field from `buffer`; InvalidNotation, changing nothing, when its range begin is not
    // below its range end.
    void Unpack(const NotationBuffer& buffer);

private:
    std::uint64_t m_dravinID = 0;
    Instant m_dateTrue;
    Instant m_dateFalse;
    Instant m_dateChanged;
    Instant m_dateAnalyzed;
    std::uint32_t m_reportSequence = 0;
    ActionState m_actionState;
    PersistentMessageLocationData m_location;
};
