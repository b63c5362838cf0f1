// UIData: one item that passes between the main thread, the workers and the user-interface
// manager thread. Each kind has its own message type (0 to 41; 2 is not used) and is a plain
// holder of fields; its consumer checks the type and takes the item over with DynamicCast.
// Texts are UTF-8.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "relevance/inspectors/commands/ClientCommandID.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class UIData {
public:
    virtual ~UIData() = default;
    // The message type.
    virtual std::uint32_t Type() const = 0;
};

// DynamicCast met an item of another kind.
class DynamicCastFailed : public DebuggableException {};

// Moves the item in `from` into `to` (deleting what `to` held) when it is a T; otherwise throws
// DynamicCastFailed and leaves both as they were.
template <class T>
void DynamicCast(std::unique_ptr<UIData>& from, std::unique_ptr<T>& to) {
    T* const item = dynamic_cast<T*>(from.get());
    if (item == nullptr) throw DynamicCastFailed();
    from.release();
    to.reset(item);
}

// The kinds without fields.
template <std::uint32_t type>
class UIEmptyData : public UIData {
public:
    static constexpr std::uint32_t messageType = type;
    std::uint32_t Type() const override { return messageType; }
};

using UIUserLogoutData = UIEmptyData<15>;
using UIStartDeepPowerSaveModeData = UIEmptyData<32>;
using UIStartLightPowerSaveModeData = UIEmptyData<33>;
using UIStartNormalPowerSaveModeData = UIEmptyData<34>;

// The kinds that carry one action or offer id: a withdrawn action of every kind (3), a message
// taken off (5), an action request taken off (12), an action whose downloads begin (38).
template <std::uint32_t type>
class UIIdData : public UIData {
public:
    static constexpr std::uint32_t messageType = type;

    explicit UIIdData(std::uint64_t id) : id(id) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t id;
};

using UIRemoveAllData = UIIdData<3>;
using UIRemoveMessageData = UIIdData<5>;
using UIRemoveActionData = UIIdData<12>;
using UIStartingDownload = UIIdData<38>;

// The kinds that carry one session id: its channel was removed (25) or made (26).
template <std::uint32_t type>
class UISessionIdData : public UIData {
public:
    static constexpr std::uint32_t messageType = type;

    explicit UISessionIdData(std::uint32_t sessionId) : sessionId(sessionId) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint32_t sessionId;
};

using UIActivityTrackingLogOff = UISessionIdData<25>;
using UIActivityTrackingLogOn = UISessionIdData<26>;

// A command for the main thread (from the UDP listener).
class UICommandData : public UIData {
public:
    static constexpr std::uint32_t messageType = 21;

    UICommandData() = default;
    UICommandData(ClientCommandID command, std::uint32_t argument1, std::uint32_t argument2,
                  std::uint32_t argument3 = 0, std::string text = {},
                  bool fromPersistentConnection = false)
        : command(command), argument1(argument1), argument2(argument2), argument3(argument3),
          text(std::move(text)), fromPersistentConnection(fromPersistentConnection) {}
    std::uint32_t Type() const override { return messageType; }

    ClientCommandID command = ClientCommandID::NoCommand;
    std::uint32_t argument1 = 0;
    std::uint32_t argument2 = 0;
    std::uint32_t argument3 = 0;
    // UTF-8.
    std::string text;
    // Read from the persistent connection's stream rather than from a datagram.
    bool fromPersistentConnection = false;
};

// A log line made on another thread, for the main thread to write.
class UILogData : public UIData {
public:
    static constexpr std::uint32_t messageType = 22;

    UILogData(TimeObject time, std::string text, bool debug)
        : time(time), text(std::move(text)), debug(debug) {}
    std::uint32_t Type() const override { return messageType; }

    // Local time when the line was made.
    TimeObject time;
    // UTF-8.
    std::string text;
    // The line goes to the debug log instead of the agent log.
    bool debug = false;
};

// The progress of an action for the user interface: the action's id, its try count, the state
// text of its analysis (a label, ":" and the shown part), its download counts (0 to download when
// none is known) and whether the action is an offer.
class UIActionProgressData : public UIData {
public:
    static constexpr std::uint32_t messageType = 6;

    UIActionProgressData(std::uint64_t actionId, std::uint16_t count, std::uint16_t zero,
                         std::string result, std::uint32_t bytesDownloaded,
                         std::uint32_t bytesToDownload, bool offer)
        : actionId(actionId), count(count), zero(zero), result(std::move(result)),
          bytesDownloaded(bytesDownloaded), bytesToDownload(bytesToDownload), offer(offer) {}
    std::uint32_t Type() const override { return messageType; }

    // Replaces the state and the counts; an empty state leaves none.
    void Set(std::string state, std::uint32_t downloaded, std::uint32_t toDownload, bool isOffer) {
        result = std::move(state);
        bytesDownloaded = downloaded;
        bytesToDownload = toDownload;
        offer = isOffer;
    }

    std::uint64_t actionId;
    std::uint16_t count;
    std::uint16_t zero;
    std::string result;
    std::uint32_t bytesDownloaded;
    std::uint32_t bytesToDownload;
    bool offer;
};

// The agent enters a quiet-mode window from `start` to `end`.
class UIStartQuietModeData : public UIData {
public:
    static constexpr std::uint32_t messageType = 17;

    UIStartQuietModeData(Instant start, Instant end) : start(start), end(end) {}
    std::uint32_t Type() const override { return messageType; }

    Instant start;
    Instant end;
};

// The quiet-mode window has ended.
using UIEndQuietModeData = UIEmptyData<18>;

// A self-service offer for the user interfaces; the copy that comes back when a user answers it
// carries the same fields.
class UIOfferData : public UIData {
public:
    static constexpr std::uint32_t messageType = 0;

    std::uint32_t Type() const override { return messageType; }

    std::uint64_t offerId = 0;
    std::string title;
    std::string category;
    // The offer's description page, prepared for display.
    std::string description;
    // The end-user group the offer is restricted to; empty: every user.
    std::string endUserGroup;
    std::string metaData;
    // The answering user's name; empty from the poster.
    std::string userName;
    // The member action ids of a group, decimal, separated by ",".
    std::string subActionIds;
    std::string correlationTag;
    // The last reported state of the action.
    std::string actionState;
    // The action command type of the action's restart or shutdown (0: none).
    std::uint32_t postActionCommand = 0;
    Instant issueDate;
    bool isGroup = false;
    std::uint32_t subActionCount = 0;
    bool cancelled = false;
    bool taken = false;
    // The offer may be shown in remote sessions too.
    bool remoteConsoles = false;
    // Set when the answer came from a child user interface.
    std::uint8_t fromChildUI = 0;
    std::uint32_t reserved = 0;
    bool announce = false;
    bool relevant = false;
    bool beenAccepted = false;
};

// An offer is withdrawn; with `deleted` its bookkeeping goes too.
class UIRemoveOfferData : public UIData {
public:
    static constexpr std::uint32_t messageType = 11;

    UIRemoveOfferData(std::uint64_t offerId, bool deleted) : offerId(offerId), deleted(deleted) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t offerId;
    bool deleted;
};

// The script of an offered action, for the user interfaces that run it.
class UIActionScriptData : public UIData {
public:
    static constexpr std::uint32_t messageType = 39;

    UIActionScriptData(std::uint64_t actionId, std::string scriptType, std::string script,
                       std::string endUserGroup, bool remoteConsoles)
        : actionId(actionId), scriptType(std::move(scriptType)), script(std::move(script)),
          endUserGroup(std::move(endUserGroup)), remoteConsoles(remoteConsoles) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t actionId;
    // The subtype name of the script's MIME type.
    std::string scriptType;
    std::string script;
    std::string endUserGroup;
    bool remoteConsoles;
};

// An offer became relevant or stopped being relevant.
class UIOfferRelevanceChangeData : public UIData {
public:
    static constexpr std::uint32_t messageType = 40;

    UIOfferRelevanceChangeData(std::uint64_t offerId, bool relevant, std::string endUserGroup,
                               bool remoteConsoles)
        : offerId(offerId), relevant(relevant), endUserGroup(std::move(endUserGroup)),
          remoteConsoles(remoteConsoles) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t offerId;
    bool relevant;
    std::string endUserGroup;
    bool remoteConsoles;
};

// An action that needs the user: the request to show, how its deadline is found, and the
// outcome flags and constraint value that the user-interface manager sets before it hands the
// item back.
class UIActionData : public UIData {
public:
    static constexpr std::uint32_t messageType = 1;

    std::uint32_t Type() const override { return messageType; }

    // The user cancelled.
    bool answer = false;
    bool firstOutcome = false;
    bool secondOutcome = false;
    // For an action with a post-action command: it runs at the deadline.
    bool run = false;
    bool cancellable = false;
    bool preview = false;
    bool requestSave = false;
    bool remoteConsoles = false;
    // Only worth showing while a user of interest is logged on.
    bool uiRequired = false;
    bool hasDeadline = false;
    // The poster only asks whether a user interface is there.
    bool presenceQuery = false;
    bool useCannedStrings = false;
    // Not 0 when the action has a deadline; without a post-action command also the force-run
    // value.
    std::uint32_t deadlineWord = 0;
    // Seconds from now, when no deadline is given.
    std::uint32_t defaultDeadlineDelay = 0;
    std::optional<TimeObject> deadline;
    std::uint64_t actionId = 0;
    // 4 or 217, set by the manager.
    std::uint8_t constraint = 0;
    std::string title;
    std::string description;
    std::string preActionMessage;
    std::string previewText;
    std::string endUserGroup;
    std::string userName;
    std::string sourceActionTitle;
    std::string metaData;
    // 28 restart, 29 shutdown, other values none.
    std::uint32_t postActionCommand = 0;
    // When not 0, used instead of postActionCommand, and the request says it is included.
    std::uint32_t includedPostActionCommand = 0;
};

// A message for the users.
class UIMessageData : public UIData {
public:
    static constexpr std::uint32_t messageType = 4;

    std::uint32_t Type() const override { return messageType; }

    std::uint64_t messageId = 0;
    std::string title;
    std::string message;
    std::string endUserGroup;
    std::string actionState;
    // Seconds; 0: shown until taken off.
    std::uint32_t timeout = 0;
    bool completion = false;
    bool remoteConsoles = false;
};

// An action starts: its progress with what the progress window shows of the action.
class UIActionStartActionProgressData : public UIActionProgressData {
public:
    static constexpr std::uint32_t messageType = 7;

    UIActionStartActionProgressData(std::uint64_t actionId, std::uint16_t count, std::string result,
                                    bool offer)
        : UIActionProgressData(actionId, count, 0, std::move(result), 0, 0, offer) {}
    std::uint32_t Type() const override { return messageType; }

    std::string issuer;
    Instant issued;
    Instant lastChange;
    std::string name;
    std::string subActionIds;
    bool trivial = false;
    bool uiShown = false;
    bool isGroup = false;
};

// The user chose when to be reminded: at a time (8), after an interval (9).
class UIRemindTimeData : public UIData {
public:
    static constexpr std::uint32_t messageType = 8;

    explicit UIRemindTimeData(TimeObject time) : time(time) {}
    std::uint32_t Type() const override { return messageType; }

    TimeObject time;
};

class UIRemindIntervalData : public UIData {
public:
    static constexpr std::uint32_t messageType = 9;

    explicit UIRemindIntervalData(TimeInterval interval) : interval(interval) {}
    std::uint32_t Type() const override { return messageType; }

    TimeInterval interval;
};

// The deadline the manager fixed for an action.
class UISetRunAtTimeData : public UIData {
public:
    static constexpr std::uint32_t messageType = 10;

    UISetRunAtTimeData(TimeObject runAt, std::uint64_t actionId)
        : runAt(runAt), actionId(actionId) {}
    std::uint32_t Type() const override { return messageType; }

    TimeObject runAt;
    std::uint64_t actionId;
};

// A user interface asked for a page (13); the page made for it (14).
class UILoadRequestData : public UIData {
public:
    static constexpr std::uint32_t messageType = 13;

    UILoadRequestData(std::string href, std::string tabId, std::uint32_t ordinal)
        : href(std::move(href)), tabId(std::move(tabId)), ordinal(ordinal) {}
    std::uint32_t Type() const override { return messageType; }

    std::string href;
    std::string tabId;
    std::uint32_t ordinal;
};

class UIPageAvailableData : public UIData {
public:
    static constexpr std::uint32_t messageType = 14;

    UIPageAvailableData(std::string page, std::string tabId, std::uint32_t ordinal)
        : page(std::move(page)), tabId(std::move(tabId)), ordinal(ordinal) {}
    std::uint32_t Type() const override { return messageType; }

    std::string page;
    std::string tabId;
    std::uint32_t ordinal;
};

// The outcome of a start of a session's user interface: the four words of the channel's status
// (code, error number, tries, failed before a child existed) and the session's user.
class UIUserLoginData : public UIData {
public:
    static constexpr std::uint32_t messageType = 16;

    UIUserLoginData(std::uint32_t code, std::uint32_t error, std::uint32_t tries,
                    std::uint32_t failedBeforeLaunch, std::string userName)
        : code(code), error(error), tries(tries), failedBeforeLaunch(failedBeforeLaunch),
          userName(std::move(userName)) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint32_t code;
    std::uint32_t error;
    std::uint32_t tries;
    std::uint32_t failedBeforeLaunch;
    std::string userName;
};

// A session's user interface died, or its session went (code 0).
class UISessionErrorData : public UIUserLoginData {
public:
    static constexpr std::uint32_t messageType = 23;

    using UIUserLoginData::UIUserLoginData;
    std::uint32_t Type() const override { return messageType; }
};

// An error message of a user interface.
class UIErrorMessageData : public UIData {
public:
    static constexpr std::uint32_t messageType = 19;

    UIErrorMessageData(std::int32_t code, std::string text) : code(code), text(std::move(text)) {}
    std::uint32_t Type() const override { return messageType; }

    std::int32_t code;
    std::string text;
};

// An activity report of a user interface.
class UIActivityTracking : public UIData {
public:
    static constexpr std::uint32_t messageType = 24;

    UIActivityTracking(TimeInterval time, std::uint32_t event, std::uint32_t sessionId)
        : time(time), event(event), sessionId(sessionId) {}
    std::uint32_t Type() const override { return messageType; }

    TimeInterval time;
    std::uint32_t event;
    std::uint32_t sessionId;
};

// The constraint value the manager found for an action (4: no user interface shows it, 217: one
// does).
class UIChangeActionConstraintData : public UIData {
public:
    static constexpr std::uint32_t messageType = 35;

    UIChangeActionConstraintData(std::uint64_t actionId, std::uint8_t constraint,
                                 std::uint32_t postActionCommand)
        : actionId(actionId), constraint(constraint), postActionCommand(postActionCommand) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t actionId;
    std::uint8_t constraint;
    std::uint32_t postActionCommand;
};

// A user asked for an action to be tried again.
class UIActionRetryData : public UIData {
public:
    static constexpr std::uint32_t messageType = 41;

    UIActionRetryData(std::uint64_t actionId, std::string userName)
        : actionId(actionId), userName(std::move(userName)) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t actionId;
    std::string userName;
};
