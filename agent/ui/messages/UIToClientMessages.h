// The messages that a user-interface program sends to the agent, each with its element name
// (xmlTag) and its field list in the order in which its fields are written. Optional fields are
// NullOr values, absent when not written; texts are UTF-8. Twelve messages end with an optional
// "Originator", the part of the user interface that sent them; the agent reads it through
// Originator() where it matters (a "ChildUI" originator marks a child user interface active).
#pragma once

#include "agent/ui/messages/UIRecords.h"
#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <utility>

using UIOriginator = NullOr<CopiedUString<UTF8>>;

// The first message of a user-interface program: the protocol versions it speaks and its
// process ID. The agent reads it over the pre-set values of ForReading.
struct ReadyForData {
    static constexpr char xmlTag[] = "ReadyForData";

    // Versions 1 and process ID 0: what a missing element counts as.
    static ReadyForData ForReading() { return ReadyForData{1, 1, 1, 1, 0}; }

    std::uint32_t protocolVersionMin = 0;
    std::uint32_t protocolVersionMax = 0;
    std::uint32_t newProtocolVersionMin = 0;
    std::uint32_t newProtocolVersionMax = 0;
    std::int64_t clientUIPid = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ReadyForData>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ProtocolVersionMin", m.protocolVersionMin);
    XMLSerialize(archive, "ProtocolVersionMax", m.protocolVersionMax);
    XMLSerialize(archive, "NewProtocolVersionMin", m.newProtocolVersionMin);
    XMLSerialize(archive, "NewProtocolVersionMax", m.newProtocolVersionMax);
    XMLSerialize(archive, "ClientUIPid", m.clientUIPid);
}

// The user's answer to an action request or an offer.
struct ActionTaken {
    static constexpr char xmlTag[] = "ActionTaken";

    UIOriginator Originator() const { return originator; }

    // The user cancels instead of going ahead.
    bool isCancel = false;
    // The answer is to an offer, not to an action request.
    bool isOffer = false;
    std::uint64_t id = 0;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionTaken>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "IsCancel", m.isCancel);
    XMLSerialize(archive, "IsOffer", m.isOffer);
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Originator", m.originator);
}

// The time to which the user postponed the pending requests.
struct RemindTime {
    static constexpr char xmlTag[] = "RemindTime";

    TimeObject timeObject;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, RemindTime>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "TimeObject", m.timeObject);
    XMLSerialize(archive, "Originator", m.originator);
}

// The reminder interval that the user chose.
struct RemindInterval {
    static constexpr char xmlTag[] = "RemindInterval";

    TimeInterval timeInterval;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, RemindInterval>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "TimeInterval", m.timeInterval);
    XMLSerialize(archive, "Originator", m.originator);
}

// A problem of the user-interface program: 1 for fonts, 2 for a dialog that cannot be built.
class ClientUIErrorMessage {
public:
    static constexpr char xmlTag[] = "ClientUIErrorMessage";

    ClientUIErrorMessage() = default;
    ClientUIErrorMessage(std::uint32_t errorCode, const UStringRef<UTF8>& debugString)
        : debugString(debugString), errorCode(errorCode) {}

    CopiedUString<UTF8> debugString;
    std::uint32_t errorCode = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ClientUIErrorMessage>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "DebugString", m.debugString);
    XMLSerialize(archive, "ErrorCode", m.errorCode);
}

// Asks for the description page of an offer.
class DescriptionRequest {
public:
    static constexpr char xmlTag[] = "DescriptionRequest";

    DescriptionRequest() = default;
    DescriptionRequest(std::uint64_t id, UIOriginator originator)
        : id(id), originator(std::move(originator)) {}

    UIOriginator Originator() const { return originator; }

    std::uint64_t id = 0;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, DescriptionRequest>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Originator", m.originator);
}

// Asks the agent to load the page that the reference names into a tab.
struct LoadRequest {
    static constexpr char xmlTag[] = "LoadRequest";

    UIOriginator Originator() const { return originator; }

    CopiedUString<UTF8> href;
    CopiedUString<UTF8> tabID;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, LoadRequest>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "HREF", m.href);
    XMLSerialize(archive, "TabID", m.tabID);
    XMLSerialize(archive, "Originator", m.originator);
}

// One user-activity event: its time, given as a duration, and its kind. The agent reads it over
// the pre-set values of ForReading.
struct ActivityTracking {
    static constexpr char xmlTag[] = "ActivityTracking";

    // Time zero and kind 101: what a missing element counts as.
    static ActivityTracking ForReading() { return ActivityTracking{TimeInterval(), 101}; }

    TimeInterval eventTime;
    std::uint32_t eventType = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActivityTracking>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "EventTime", m.eventTime);
    XMLSerialize(archive, "EventType", m.eventType);
}

// Whether the user interface is shown.
struct ClientUIVisibility {
    static constexpr char xmlTag[] = "ClientUIVisibility";

    UIOriginator Originator() const { return originator; }

    bool visible = false;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ClientUIVisibility>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "visible", m.visible);
    XMLSerialize(archive, "Originator", m.originator);
}

// Asks for the history details of one run of an action.
class RequestActionHistory {
public:
    static constexpr char xmlTag[] = "RequestActionHistory";

    RequestActionHistory() = default;
    RequestActionHistory(const ProgressID& progressID, UIOriginator originator)
        : progressID(progressID), originator(std::move(originator)) {}

    UIOriginator Originator() const { return originator; }

    ProgressID progressID;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, RequestActionHistory>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ProgressID", m.progressID);
    XMLSerialize(archive, "Originator", m.originator);
}

// Asks for the action history between two times.
struct RequestHistoryRange {
    static constexpr char xmlTag[] = "RequestHistoryRange";

    UIOriginator Originator() const { return originator; }

    TimeObject rangeStart;
    TimeObject rangeEnd;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, RequestHistoryRange>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "RangeStart", m.rangeStart);
    XMLSerialize(archive, "RangeEnd", m.rangeEnd);
    XMLSerialize(archive, "Originator", m.originator);
}

// Asks that an offer be hidden for this user.
struct HideOfferMessage {
    static constexpr char xmlTag[] = "HideOfferMessage";

    std::uint64_t id = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, HideOfferMessage>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
}

// The requests that name one action: its state, its download state, and a run again.
struct ActionProgressRequest {
    static constexpr char xmlTag[] = "ActionProgressRequest";

    UIOriginator Originator() const { return originator; }

    std::uint64_t id = 0;
    UIOriginator originator;
};
struct DownloadProgressRequest {
    static constexpr char xmlTag[] = "DownloadProgressRequest";

    UIOriginator Originator() const { return originator; }

    std::uint64_t id = 0;
    UIOriginator originator;
};
struct ActionRetry {
    static constexpr char xmlTag[] = "ActionRetry";

    UIOriginator Originator() const { return originator; }

    std::uint64_t id = 0;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionProgressRequest> ||
    UIFieldListOf<Self, DownloadProgressRequest> || UIFieldListOf<Self, ActionRetry>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Originator", m.originator);
}

// A line for the agent's log; isDebug makes it a debug line.
struct UILogMessage {
    static constexpr char xmlTag[] = "UILogMessage";

    CopiedUString<UTF8> message;
    bool isDebug = false;
    UIOriginator originator;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, UILogMessage>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "Message", m.message);
    XMLSerialize(archive, "IsDebug", m.isDebug);
    XMLSerialize(archive, "Originator", m.originator);
}

// Whether the user-interface application failed; read by the channel itself when it is the
// first message of its document.
struct ChildUIAppState {
    static constexpr char xmlTag[] = "ChildUIAppState";

    bool failed = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ChildUIAppState>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "failed", m.failed);
}
