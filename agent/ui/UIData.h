// UIData: one item that passes between the main thread and the user-interface manager thread,
// with the two kinds the main thread reads back (a control command and a log line) and the kinds
// the main thread posts so far: action progress, quiet mode and the self-service offers. Texts
// are UTF-8.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "relevance/inspectors/commands/ClientCommandID.h"

#include <cstdint>
#include <string>
#include <utility>

class UIData {
public:
    virtual ~UIData() = default;
    // The message type.
    virtual std::uint32_t Type() const = 0;
};

// A command for the main thread (from the UDP listener).
class UICommandData : public UIData {
public:
    static constexpr std::uint32_t messageType = 21;

    UICommandData() = default;
    UICommandData(ClientCommandID command, std::uint32_t argument1, std::uint32_t argument2,
                  std::uint32_t argument3 = 0, std::string text = {})
        : command(command), argument1(argument1), argument2(argument2), argument3(argument3),
          text(std::move(text)) {}
    std::uint32_t Type() const override { return messageType; }

    ClientCommandID command = ClientCommandID::NoCommand;
    std::uint32_t argument1 = 0;
    std::uint32_t argument2 = 0;
    std::uint32_t argument3 = 0;
    // UTF-8.
    std::string text;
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

// The progress of an action for the user interface: the action's id, a count, the result text of
// its analysis and whether the action is an offer. The other fields are sent as zero.
class UIActionProgressData : public UIData {
public:
    static constexpr std::uint32_t messageType = 6;

    UIActionProgressData(std::uint64_t actionId, std::uint16_t count, std::uint16_t zero,
                         std::string result, std::uint32_t zero1, std::uint32_t zero2, bool offer)
        : actionId(actionId), count(count), zero(zero), result(std::move(result)), zero1(zero1),
          zero2(zero2), offer(offer) {}
    std::uint32_t Type() const override { return messageType; }

    std::uint64_t actionId;
    std::uint16_t count;
    std::uint16_t zero;
    std::string result;
    std::uint32_t zero1;
    std::uint32_t zero2;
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
class UIEndQuietModeData : public UIData {
public:
    static constexpr std::uint32_t messageType = 18;

    std::uint32_t Type() const override { return messageType; }
};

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
