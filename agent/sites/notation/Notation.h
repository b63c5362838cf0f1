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

#include <cstddef>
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
    // The action asked for a restart, and for a login, before it counts as complete.
    static constexpr std::uint16_t pendingRestart = 0x2;
    static constexpr std::uint16_t pendingLogin = 0x4;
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

    static constexpr std::uint16_t actionKind = 0x0010;
    static constexpr std::uint16_t beenStarted = 0x0400;
    static constexpr std::uint16_t exitCodeValid = 0x4000;

    // Back to a new action: keeps only the content kind and sets 0x1; status, constraint,
    // counters, line numbers and exit code 0; active start, last active and distribution time
    // zero. The run-at time and the largest download size stay.
    void SetNewAction();
    // A new relevance period: sets 0x1 and clears 0x100, 0x200, 0x800 and 0x8000; the status
    // code becomes 0 unless it is 8; active count 0; distribution and run-at time zero.
    void SetRelevant();
    // A run starts: clears 0x1 and 0x4000, sets 0x400; status 0; counts one more start (and one
    // more relevance period with a start when it is the first); active line 0; exit code 0.
    void SetActive();
    // A group starts as a whole: as SetActive, but keeps 0x4000 and the exit code and sets the
    // last active line to 0xFFFF.
    void SetGroupActive();
    // A run ends well: clears 0x1, status 0, keeps the line reached, stops distribution.
    void SetInactive();
    // A run ends with `code`: sets 0x1.
    void SetInactiveFailure(std::uint8_t code);
    // A group ends: a constraint stays when its code is one of 213, 215, 226 and 228.
    void SetGroupInactive();
    void SetGroupInactiveFailure(std::uint8_t code);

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

    // Each sets (true) or clears (false) its one flag bit and touches nothing else.
    void SetUserRead(bool on) { SetFlag(MessageFlag::userRead, on); }
    void SetLeaf(bool on) { SetFlag(MessageFlag::leaf, on); }
    void SetAnalysis(bool on) { SetFlag(MessageFlag::analysis, on); }
    void SetUserNotify(bool on) { SetFlag(MessageFlag::userNotify, on); }
    void SetMultiActionGroup(bool on) { SetFlag(MessageFlag::multiActionGroup, on); }
    void SetExpired(bool on) { SetFlag(MessageFlag::expired, on); }
    void SetFailed(bool on) { SetFlag(MessageFlag::failed, on); }
    void SetFailedValid(bool on) { SetFlag(MessageFlag::failedValid, on); }
    void SetOffer(bool on) { SetFlag(MessageFlag::offer, on); }
    void SetIncludeApplicability(bool on) { SetFlag(MessageFlag::includeApplicability, on); }
    void SetActionContent70(bool on) { SetFlag(MessageFlag::actionContent70, on); }
    void SetSuppressReporting(bool on) { SetFlag(MessageFlag::suppressReporting, on); }
    void SetApplicable(bool on) { SetFlag(MessageFlag::applicable, on); }
    void SetBecameApplicable(bool on) { SetFlag(MessageFlag::becameApplicable, on); }
    void SetBeenReceived() { SetFlag(MessageFlag::beenReceived, true); }
    void SetBeenAccepted() { SetFlag(MessageFlag::beenAccepted, true); }
    void SetBeenTargeted() { SetFlag(MessageFlag::beenTargeted, true); }

    // Sets or clears 0x2; date false becomes now (true) or the zero instant (false).
    void SetInTrash(bool on);
    // True: a new relevance period for the action, 0x8 and 0x100 set, date true now, user read
    // cleared. False: 0x8 cleared and date false now, nothing else.
    void SetRelevant(bool on);

    // The 104-byte record of this notation.
    void Pack(NotationBuffer& buffer) const;
    // Every field from `buffer`; InvalidNotation, changing nothing, when its range begin is not
    // below its range end.
    void Unpack(const NotationBuffer& buffer);
    // The stored state of an older version of this message: flags, dates, report sequence and
    // action state from `buffer`; the content id and the place in the file stay.
    void Transfer(const NotationBuffer& buffer);

    // Record layouts of stored data: 0-4 the older notation-file layouts, 5 the 96-byte record,
    // 6 the current 104-byte record.
    enum NotationBufferType : int {
        bufferType0 = 0,
        bufferType1 = 1,
        bufferType2 = 2,
        bufferType3 = 3,
        bufferType4 = 4,
        bufferType5 = 5,
        bufferType6 = 6,
    };
    // Bytes per stored record of `type` in a notation file (types 5 and 6 are stored as 96).
    static std::size_t LegacyRecordSize(NotationBufferType type);
    // The current record of one stored record of `type`; NotationBufferSizeError when `record`
    // is not LegacyRecordSize(type) long. The fields are moved without validation.
    static NotationBuffer ConvertLegacy(NotationBufferType type, ConstData record);

private:
    // Dates, report sequence and action state from a whole record.
    void UnpackState(ConstData bytes);
    void SetFlag(MessageFlags bit, bool on) {
        m_location.flags = on ? (m_location.flags | bit) : (m_location.flags & ~bit);
    }

    std::uint64_t m_dravinID = 0;
    Instant m_dateTrue;
    Instant m_dateFalse;
    Instant m_dateChanged;
    Instant m_dateAnalyzed;
    std::uint32_t m_reportSequence = 0;
    ActionState m_actionState;
    PersistentMessageLocationData m_location;
};
