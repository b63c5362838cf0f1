// The messages that the agent sends to a user-interface program, each with its element name
// (xmlTag) and its field list in the order in which its fields are written. Optional fields are
// NullOr values, written only when present; texts are UTF-8 unless said. A default-constructed
// message has zero numbers, empty texts, absent optional fields and false flags (RemoveRequest:
// the kind All). InitializationInfo, the first message of a channel, is InitializationInfo.h.
#pragma once

#include "agent/ui/messages/FileTransfer.h"
#include "agent/ui/messages/UIRecords.h"
#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <string>

using UIText = CopiedUString<UTF8>;

// An action that waits for the user's consent.
class ActionRequest {
public:
    static constexpr char xmlTag[] = "ActionRequest";

    ActionRequest() = default;
    ActionRequest(std::uint64_t id, const NullOr<TimeObject>& deadline,
                  const UStringRef<UTF8>& title, const UStringRef<UTF8>& shortDescription,
                  bool cancellable, bool shutdown, bool restart, bool includedCommand,
                  bool forceRun, bool requestSave, bool useCannedStrings,
                  const NullOr<UIText>& preActionMessage, const NullOr<UIText>& preview,
                  const NullOr<UIText>& sourceActionTitle, const NullOr<UIText>& metaData);

    void SetTitle(const UStringRef<UTF8>& text) { title = text; }
    void SetDescription(const UStringRef<UTF8>& text) { shortDescription = text; }
    // The deadline's instant, when one is set.
    NullOr<Instant> Deadline() const;

    NullOr<UIText> preActionMessage;
    // An action with forceRun set is run by the user interface on its own once this has passed.
    NullOr<TimeObject> deadline;
    UIText shortDescription;
    NullOr<UIText> preview;
    std::uint64_t id = 0;
    UIText title;
    bool cancellable = false;
    bool shutdown = false;
    bool restart = false;
    bool includedCommand = false;
    bool forceRun = false;
    bool requestSave = false;
    bool useCannedStrings = false;
    NullOr<UIText> sourceActionTitle;
    NullOr<UIText> metaData;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionRequest>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "PreActionMessage", m.preActionMessage);
    XMLSerialize(archive, "Deadline", m.deadline);
    XMLSerialize(archive, "ShortDescription", m.shortDescription);
    XMLSerialize(archive, "Preview", m.preview);
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Title", m.title);
    XMLSerialize(archive, "Cancellable", m.cancellable);
    XMLSerialize(archive, "Restart", m.restart);
    XMLSerialize(archive, "Shutdown", m.shutdown);
    XMLSerialize(archive, "IncludedCommand", m.includedCommand);
    XMLSerialize(archive, "ForceRun", m.forceRun);
    XMLSerialize(archive, "RequestSave", m.requestSave);
    XMLSerialize(archive, "UseCannedStrings", m.useCannedStrings);
    XMLSerialize(archive, "SourceActionTitle", m.sourceActionTitle);
    XMLSerialize(archive, "MetaData", m.metaData);
}

// An action offered to the user.
struct OfferNotification {
    static constexpr char xmlTag[] = "OfferAvailable";

    std::uint64_t id = 0;
    UIText category;
    UIText title;
    bool announce = false;
    bool hidden = false;
    bool isGroup = false;
    std::uint32_t subactionCount = 0;
    UIText subactionIds;
    // "Restart", "Shutdown" or "None".
    UIText postActionBehavior;
    UIText metaData;
    Instant actionIssueDate;
    bool relevant = false;
    UIText correlationTag;
    bool beenAccepted = false;
    UIText actionStateString;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, OfferNotification>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Category", m.category);
    XMLSerialize(archive, "Title", m.title);
    XMLSerialize(archive, "Announce", m.announce);
    XMLSerialize(archive, "Hidden", m.hidden);
    XMLSerialize(archive, "IsGroup", m.isGroup);
    XMLSerialize(archive, "SubactionCount", m.subactionCount);
    XMLSerialize(archive, "SubactionIds", m.subactionIds);
    XMLSerialize(archive, "PostActionBehavior", m.postActionBehavior);
    XMLSerialize(archive, "MetaData", m.metaData);
    XMLSerialize(archive, "ActionIssueDate", m.actionIssueDate);
    XMLSerialize(archive, "Relevant", m.relevant);
    XMLSerialize(archive, "CorrelationTag", m.correlationTag);
    XMLSerialize(archive, "BeenAccepted", m.beenAccepted);
    XMLSerialize(archive, "ActionStateString", m.actionStateString);
}

// The state of one run of an action.
class ProgressNotification {
public:
    static constexpr char xmlTag[] = "ProgressNotification";

    ProgressNotification() = default;
    // Every optional field absent.
    ProgressNotification(const ProgressID& progressID, bool isOffer, const UIActionStatus& status);
    ProgressNotification(const ProgressID& progressID, bool isOffer, const UIActionStatus& status,
                         const NullOr<UIText>& issuer, const NullOr<TimeObject>& issuedTime,
                         const NullOr<TimeObject>& lastChange, const NullOr<UIText>& name,
                         const NullOr<bool>& isTrivial, const NullOr<bool>& noUI,
                         const NullOr<UIText>& destination, const NullOr<bool>& isGroup,
                         const NullOr<UIText>& subactionIds, const NullOr<UIText>& metaData);

    ProgressID progressID;
    bool isOffer = false;
    UIActionStatus status;
    NullOr<UIText> issuer;
    NullOr<TimeObject> issuedTime;
    NullOr<TimeObject> lastChange;
    NullOr<UIText> name;
    NullOr<UIText> destination;
    NullOr<UIText> subactionIds;
    NullOr<UIText> metaData;
    NullOr<bool> isTrivial;
    NullOr<bool> noUI;
    NullOr<bool> isGroup;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ProgressNotification>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ProgressID", m.progressID);
    XMLSerialize(archive, "IsOffer", m.isOffer);
    XMLSerialize(archive, "Status", m.status);
    XMLSerialize(archive, "Issuer", m.issuer);
    XMLSerialize(archive, "IssuedTime", m.issuedTime);
    XMLSerialize(archive, "LastChange", m.lastChange);
    XMLSerialize(archive, "Name", m.name);
    XMLSerialize(archive, "IsTrivial", m.isTrivial);
    XMLSerialize(archive, "NoUI", m.noUI);
    XMLSerialize(archive, "Destination", m.destination);
    XMLSerialize(archive, "IsGroup", m.isGroup);
    XMLSerialize(archive, "SubactionIds", m.subactionIds);
    XMLSerialize(archive, "MetaData", m.metaData);
}

// Which kind of entry a RemoveRequest names; All is the entry of that ID of every kind.
enum class RemoveType : std::uint32_t { Action = 0, Offer = 1, Message = 2, All = 3 };

// The kind's text ("Action", "Offer", "Message", "All"), a byte string in the local character
// set. Reading keeps the kind when the text names none.
void XMLSave(XMLWriter& writer, RemoveType kind);
void XMLLoad(const XMLElement& element, RemoveType& kind);

// An entry that the user interface is to drop.
struct RemoveRequest {
    static constexpr char xmlTag[] = "RemoveRequest";

    RemoveType removeType = RemoveType::All;
    std::uint64_t id = 0;
    // The agent has dropped the entry altogether.
    bool deleted = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, RemoveRequest>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "RemoveType", m.removeType);
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Deleted", m.deleted);
}

// A message for the user.
struct MessageRequest {
    static constexpr char xmlTag[] = "MessageRequest";

    bool isCompletionMessage = false;
    // How long the message stays shown.
    NullOr<TimeInterval> timeout;
    UIText title;
    UIText message;
    std::uint64_t id = 0;
    UIText actionState;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, MessageRequest>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "IsCompletionMessage", m.isCompletionMessage);
    XMLSerialize(archive, "Timeout", m.timeout);
    XMLSerialize(archive, "Title", m.title);
    XMLSerialize(archive, "Message", m.message);
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "ActionState", m.actionState);
}

// An HTML page for the user interface, carried whole.
class PageAvailable {
public:
    static constexpr char xmlTag[] = "PageAvailable";

    PageAvailable() = default;
    PageAvailable(const UStringRef<UTF8>& text, FileName name, FileName subfolder)
        : htmlDocument(text, std::move(name), std::move(subfolder)) {}

    FileTransfer htmlDocument;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, PageAvailable>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "HTMLDocument", m.htmlDocument);
}

// The period of quiet mode.
struct QuietModeStart {
    static constexpr char xmlTag[] = "QuietModeStart";

    TimeObject startTime;
    TimeObject endTime;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, QuietModeStart>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "StartTime", m.startTime);
    XMLSerialize(archive, "EndTime", m.endTime);
}

// The messages without fields.
struct QuietModeEnd {
    static constexpr char xmlTag[] = "QuietModeEnd";
};
struct PowerSaveModeStart {
    static constexpr char xmlTag[] = "PowerSaveModeStart";
};
struct PowerSaveModeEnd {
    static constexpr char xmlTag[] = "PowerSaveModeEnd";
};

template <class Archive, class Self>
requires UIFieldListOf<Self, QuietModeEnd> || UIFieldListOf<Self, PowerSaveModeStart> ||
    UIFieldListOf<Self, PowerSaveModeEnd>
void XMLSerialize(Archive&, Self&) {}

// The new idle threshold of the power history.
struct UpdatePowerHistoryIdleThreshold {
    static constexpr char xmlTag[] = "UpdatePowerHistoryIdleThreshold";

    TimeInterval threshold;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, UpdatePowerHistoryIdleThreshold>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "Threshold", m.threshold);
}

// The messages with one "Enabled" flag: whether power history is recorded, the running-action
// tray setting, whether running-action messages stay above other windows, whether the main
// dialog is available.
struct PowerHistoryEnable {
    static constexpr char xmlTag[] = "PowerHistoryEnable";
    bool enabled = false;
};
struct ActionRunningTray {
    static constexpr char xmlTag[] = "ActionRunningTray";
    bool enabled = false;
};
struct ActionRunningTopmost {
    static constexpr char xmlTag[] = "ActionRunningTopmost";
    bool enabled = false;
};
struct MainDialogEnable {
    static constexpr char xmlTag[] = "MainDialogEnable";
    bool enabled = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, PowerHistoryEnable> || UIFieldListOf<Self, ActionRunningTray> ||
    UIFieldListOf<Self, ActionRunningTopmost> || UIFieldListOf<Self, MainDialogEnable>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "Enabled", m.enabled);
}

// The new tray and balloon modes.
struct TrayModeMessage {
    static constexpr char xmlTag[] = "TrayModeMessage";
    std::uint32_t mode = 0;
};
struct BalloonModeMessage {
    static constexpr char xmlTag[] = "BalloonModeMessage";
    std::uint32_t mode = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, TrayModeMessage> || UIFieldListOf<Self, BalloonModeMessage>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "Mode", m.mode);
}

// The action whose downloads begin.
struct StartingDownload {
    static constexpr char xmlTag[] = "StartingDownload";
    std::uint64_t id = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, StartingDownload>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
}

// The script of an action: its type and its text.
struct ActionScript {
    static constexpr char xmlTag[] = "ActionScript";

    std::uint64_t id = 0;
    UIText type;
    UIText body;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionScript>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Type", m.type);
    XMLSerialize(archive, "Body", m.body);
}

// An offer became relevant or stopped being relevant.
struct OfferRelevanceChange {
    static constexpr char xmlTag[] = "OfferRelevanceChange";

    std::uint64_t id = 0;
    bool relevant = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, OfferRelevanceChange>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "Relevant", m.relevant);
}

// The current state text of an action.
struct ActionProgress {
    static constexpr char xmlTag[] = "ActionProgress";

    // How the agent's running action stands to the action asked about.
    enum ClientActionState : std::uint32_t {
        // No action runs.
        Ready = 0,
        // Another action runs.
        Busy = 1,
        RunningThisAction = 2,
    };
    // The state's word: "Ready", "Busy" or "RunningThisAction"; any other value is "Busy".
    static UStringRef<UTF8> StateWord(ClientActionState state);

    ActionProgress() = default;
    ActionProgress(std::uint64_t id, ClientActionState state)
        : id(id), clientActionState(StateWord(state)) {}

    std::uint64_t id = 0;
    UIText clientActionState;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionProgress>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "ClientActionState", m.clientActionState);
}

// The description page of an offer.
class OfferDescription {
public:
    static constexpr char xmlTag[] = "OfferDescription";

    OfferDescription() = default;
    // The page is the file, named by its last name element, at the top level; the file error
    // passes on.
    OfferDescription(std::uint64_t id, const FileLocation& descriptionFile);

    std::uint64_t id = 0;
    FileTransfer htmlDocument;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, OfferDescription>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "HTMLDocument", m.htmlDocument);
}

// The history details of one run of an action.
class ActionHistoryInfo {
public:
    static constexpr char xmlTag[] = "ActionHistoryInfo";

    ActionHistoryInfo() = default;
    ActionHistoryInfo(const ProgressID& progressID, const UStringRef<UTF8>& actionScript,
                      const UStringRef<UTF8>& actionType, std::uint32_t lineNumber,
                      const NullOr<LocalAcceptor>& localAcceptor, std::uint16_t retryCount);

    ProgressID progressID;
    UIText actionScript;
    UIText actionType;
    // The script line the run reached.
    std::uint32_t lineNumber = 0;
    // The local user that the history records for the run, when it records one.
    NullOr<LocalAcceptor> localAcceptor;
    std::uint16_t retryCount = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, ActionHistoryInfo>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ProgressID", m.progressID);
    XMLSerialize(archive, "ActionScript", m.actionScript);
    XMLSerialize(archive, "ActionType", m.actionType);
    XMLSerialize(archive, "LineNumber", m.lineNumber);
    XMLSerialize(archive, "LocalAcceptor", m.localAcceptor);
    XMLSerialize(archive, "RetryCount", m.retryCount);
}

// The download state of an action.
struct DownloadProgress {
    static constexpr char xmlTag[] = "DownloadProgress";

    std::uint64_t id = 0;
    bool totalIsValid = false;
    std::uint64_t totalBytes = 0;
    std::uint64_t collectedBytes = 0;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, DownloadProgress>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "ID", m.id);
    XMLSerialize(archive, "TotalIsValid", m.totalIsValid);
    XMLSerialize(archive, "TotalBytes", m.totalBytes);
    XMLSerialize(archive, "CollectedBytes", m.collectedBytes);
}
