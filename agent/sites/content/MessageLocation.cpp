// The message location's construction and its move to a new place in the advice list.
#include "agent/sites/content/MessageLocation.h"

#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/LocationEvents.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageCache.h"
#include "agent/sites/content/NotationCache.h"

namespace {

LocationEvents* installedLocationEvents = nullptr;

} // namespace

void LocationEvents::Install(LocationEvents* events) {
    installedLocationEvents = events;
}

LocationEvents* LocationEvents::Installed() {
    return installedLocationEvents;
}

MessageLocation::MessageLocation(MessageFile& file, std::uint32_t fileIndex, Range range,
                                 std::uint32_t parentDistance,
                                 const InspectionFingerprint& fingerprint, std::uint64_t id)
    : m_file(&file), m_fileIndex(fileIndex), m_range(range), m_parentDistance(parentDistance),
      m_id(id), m_fingerprint(fingerprint) {}

// The location's entries go with it: the message through its cache, the notation (written back
// first when dirty) with the location until its cache takes it over.
MessageLocation::~MessageLocation() {
    if (m_message != nullptr && m_message->Cache() != nullptr)
        m_message->Cache()->DeleteCachedMessage(m_message);
    else
        delete m_message;
    delete m_notation;
}

void MessageLocation::Transfer(MessageLocation& from, MessageLocation& to) {
    to.m_file = from.m_file;
    to.m_fileIndex = from.m_fileIndex;
    to.m_flags = from.m_flags;
    to.m_range = from.m_range;
    to.m_parentDistance = from.m_parentDistance;
    to.m_id = from.m_id;
    to.m_fingerprint = from.m_fingerprint;
    to.m_displayState = from.m_displayState;
    to.m_message = from.m_message;
    to.m_notation = from.m_notation;
    from.m_message = nullptr;
    from.m_notation = nullptr;
    if (to.m_message) to.m_message->CreatorMoved(&to);
    if (to.m_notation) to.m_notation->CreatorMoved(&to);
}

void MessageLocation::SetUserNotify(bool on) {
    const auto with = [on](MessageFlags flags) {
        return on ? flags | MessageFlag::userNotify : flags & ~MessageFlag::userNotify;
    };
    m_flags = with(m_flags);
    if (m_notation) {
        Notation* notation = m_notation->SetMutableNotation();
        notation->SetFlags(with(notation->Flags()));
    }
}

void MessageLocation::ChangeFlag(MessageFlags bit, bool on, FlagEvent event) {
    {
        const NotationReference reference(*this);
        CachedNotation& notation = reference.Cached();
        if (((notation.Flags() & bit) != 0) != on) {
            LocationEvents* events = LocationEvents::Installed();
            if (events != nullptr && event == FlagEvent::userRead) events->UserRead(*this, on);
            if (events != nullptr && event == FlagEvent::inTrash) events->InTrash(*this, on);
            Notation* settable = notation.SettableNotation();
            settable->SetFlags(on ? settable->Flags() | bit : settable->Flags() & ~bit);
        }
    }
    m_flags = on ? m_flags | bit : m_flags & ~bit;
}

void MessageLocation::SetUserRead(bool on) {
    ChangeFlag(MessageFlag::userRead, on, FlagEvent::userRead);
}
void MessageLocation::SetInTrash(bool on) {
    ChangeFlag(MessageFlag::inTrash, on, FlagEvent::inTrash);
}
void MessageLocation::SetAnalysis(bool on) {
    ChangeFlag(MessageFlag::analysis, on);
}
void MessageLocation::SetMultiActionGroup(bool on) {
    ChangeFlag(MessageFlag::multiActionGroup, on);
}
void MessageLocation::SetExpired(bool on) {
    ChangeFlag(MessageFlag::expired, on);
}
void MessageLocation::SetFailed(bool on) {
    ChangeFlag(MessageFlag::failed, on);
}
void MessageLocation::SetOffer(bool on) {
    ChangeFlag(MessageFlag::offer, on);
}
void MessageLocation::SetActionContent70(bool on) {
    ChangeFlag(MessageFlag::actionContent70, on);
}
void MessageLocation::SetSuppressReporting(bool on) {
    ChangeFlag(MessageFlag::suppressReporting, on);
}
void MessageLocation::SetApplicable(bool on) {
    ChangeFlag(MessageFlag::applicable, on);
}
void MessageLocation::SetBecameApplicable(bool on) {
    ChangeFlag(MessageFlag::becameApplicable, on);
}
void MessageLocation::SetFailedValid(bool on) {
    ChangeFlag(MessageFlag::failedValid, on);
}
void MessageLocation::SetIncludeApplicability(bool on) {
    ChangeFlag(MessageFlag::includeApplicability, on);
}
void MessageLocation::SetBeenTargeted() {
    ChangeFlag(MessageFlag::beenTargeted, true);
}
void MessageLocation::SetBeenReceived() {
    ChangeFlag(MessageFlag::beenReceived, true);
}
void MessageLocation::SetBeenAccepted() {
    ChangeFlag(MessageFlag::beenAccepted, true);
}

void MessageLocation::SetRelevant(bool relevant, std::uint32_t index, std::uint32_t reason) {
    const NotationReference reference(*this);
    CachedNotation& notation = reference.Cached();
    const bool changed = ((notation.Flags() & MessageFlag::relevant) != 0) != relevant;
    if (changed) notation.SettableNotation()->SetRelevant(relevant);
    m_flags = relevant ? (m_flags | MessageFlag::relevant | MessageFlag::beenRelevant) &
                             ~MessageFlag::userRead
                       : m_flags & ~MessageFlag::relevant;
    if (!changed || !AdviceList::TheAdviceList().IsLeafOrGroupLeader(*this, index)) return;
    constexpr std::uint16_t otherContent = 0x20;
    constexpr std::uint16_t oldStyleAnalysis = 0x08;
    constexpr std::uint32_t monitoringReason = 3;
    const bool groupLeader = (m_flags & MessageFlag::leaf) == 0;
    const std::uint16_t kind =
        reference->GetActionState().m_actionFlags & ActionState::contentKindMask;
    const bool plainContent = !groupLeader && (kind == 0 || kind == otherContent);
    if (reason == 0 && kind == oldStyleAnalysis) reason = monitoringReason;
    if (LocationEvents* events = LocationEvents::Installed())
        events->Relevant(*this, relevant, plainContent, reason);
}

void MessageLocation::SetDateAnalyzed(const Instant& at) {
    const NotationReference reference(*this);
    CachedNotation& notation = reference.Cached();
    notation.SetMutableNotation()->SetDateAnalyzed(at);
}

void MessageLocation::SetDravinID(const std::uint64_t& id) {
    m_id = id;
    const NotationReference reference(*this);
    CachedNotation& notation = reference.Cached();
    if (notation.DravinID() != id) notation.SetMutableNotation()->SetDravinID(id);
}
