// UIData: one item that passes between the main thread and the user-interface manager thread,
// with the two kinds the main thread reads back: a control command and a log line.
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
