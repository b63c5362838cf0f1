// MessageLocation: one content message inside a content file, the advice list's entry for it. Its
// flag word mirrors the flags of the message's notation; its persistent part (flags, range,
// parent distance, id) is what the notation keeps. A cached parsed message and a cached notation
// may hang on it.
#pragma once

#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include <cstdint>

class CachedMessage;
class CachedNotation;
class MessageFile;

class MessageLocation {
public:
    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    // Display state bits.
    static constexpr std::uint8_t inDisplay = 0x01;
    static constexpr std::uint8_t created = 0x04;
    static constexpr std::uint8_t relevantActionMark = 0x10;
    static constexpr std::uint8_t offerMark = 0x20;

    // Flags 0, display state 0x04, nothing cached.
    MessageLocation(MessageFile& file, std::uint32_t fileIndex, Range range,
                    std::uint32_t parentDistance, const InspectionFingerprint& fingerprint,
                    std::uint64_t id);
    MessageLocation(const MessageLocation&) = delete;
    MessageLocation& operator=(const MessageLocation&) = delete;
    // Destroys what is cached on the location.
    ~MessageLocation();

    MessageFile& File() const { return *m_file; }
    std::uint32_t FileIndex() const { return m_fileIndex; }
    MessageFlags Flags() const { return m_flags; }
    bool HasFlag(MessageFlags flag) const { return (m_flags & flag) != 0; }
    const Range& GetRange() const { return m_range; }
    std::uint32_t Start() const { return m_range.begin; }
    // Bytes from the start to the end of the message (0 before it ends).
    std::uint32_t Length() const {
        return m_range.end > m_range.begin ? m_range.end - m_range.begin : 0;
    }
    void SetRangeEnd(std::uint32_t end) { m_range.end = end; }
    std::uint32_t ParentDistance() const { return m_parentDistance; }
    std::uint64_t DravinID() const { return m_id; }
    const InspectionFingerprint& Fingerprint() const { return m_fingerprint; }
    void SetFingerprint(const InspectionFingerprint& print) { m_fingerprint = print; }
    std::uint8_t DisplayState() const { return m_displayState; }
    void SetDisplayState(std::uint8_t state) { m_displayState = state; }
    // The persistent part, as a new notation takes it.
    PersistentMessageLocationData PersistentData() const {
        return {m_flags, m_range.begin, m_range.end, m_parentDistance};
    }

    // Replaces the flag word without touching the notation.
    void PatchFlags(MessageFlags flags) { m_flags = flags; }
    // Sets or clears the user-notify flag on the location and in its cached notation, which is
    // then marked changed.
    void SetUserNotify(bool on);

    // The flag setters. Each takes the notation through the notation cache, changes the
    // notation's bit (marking it changed) only when it differs from `on`, then sets or clears the
    // location's own bit. The read and trash changes are told to LocationEvents first.
    void SetUserRead(bool on);
    void SetInTrash(bool on);
    void SetAnalysis(bool on);
    void SetMultiActionGroup(bool on);
    void SetExpired(bool on);
    void SetFailed(bool on);
    void SetOffer(bool on);
    void SetActionContent70(bool on);
    void SetSuppressReporting(bool on);
    void SetApplicable(bool on);
    void SetBecameApplicable(bool on);
    void SetFailedValid(bool on);
    void SetIncludeApplicability(bool on);
    // Relevance of the message at advice index `index`: the notation changes (with its dates)
    // only when its bit differs; the location gets 0x8 and 0x100 and loses user read, or loses
    // 0x8. A change of a leaf or multi-action group leader is told to LocationEvents with
    // `reason` (0 becomes 3 for old-style analysis content).
    void SetRelevant(bool relevant, std::uint32_t index, std::uint32_t reason);
    // Set-only flags: the notation is written only while its bit is clear.
    void SetBeenTargeted();
    void SetBeenReceived();
    void SetBeenAccepted();
    // Always writes the notation's analysed date.
    void SetDateAnalyzed(const Instant& at);
    // Stores the id; the notation is written only when its id differs.
    void SetDravinID(const std::uint64_t& id);

    CachedMessage* GetCachedMessage() const { return m_message; }
    CachedNotation* GetCachedNotation() const { return m_notation; }
    // Attach a cache entry; null detaches.
    void SetMessage(CachedMessage* message) { m_message = message; }
    void SetNotation(CachedNotation* notation) { m_notation = notation; }
    bool IsCached() const { return m_message || m_notation; }

    // `to` takes every field of `from`; the cached entries move with it and learn their new
    // location, and `from` is left without them.
    static void Transfer(MessageLocation& from, MessageLocation& to);

private:
    enum class FlagEvent { none, userRead, inTrash };
    void ChangeFlag(MessageFlags bit, bool on, FlagEvent event = FlagEvent::none);

    MessageFile* m_file;
    std::uint32_t m_fileIndex;
    MessageFlags m_flags = 0;
    Range m_range;
    std::uint32_t m_parentDistance;
    std::uint64_t m_id;
    InspectionFingerprint m_fingerprint;
    std::uint8_t m_displayState = created;
    CachedMessage* m_message = nullptr;
    CachedNotation* m_notation = nullptr;
};
