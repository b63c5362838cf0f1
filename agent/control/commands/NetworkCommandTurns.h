// NetworkCommandTurns: the commands from datagrams that wait for a turn of the service loop.
// Anyone on the network may send a datagram, and the turn a command takes may ask the relay for
// something (a gather, a registration, a report), so the commands wait here within two bounds.
// One of each kind waits: a newer command of a kind takes the place of the one before it, which
// keeps its newest arguments (a genuine command sent during a flood is acted on, unless a newer
// one of its kind came after it) and the table small. And they are handed out within an allowance
// of turns: cTurnsAtOnce at once, then one every cTurnSpacing, the newest waiting command first,
// so that a genuine command sent when a flood ends is the next one handed out.
//
// Kinds: each command id the loop acts on is a kind of its own, a gather by hash one per site
// (the checksum of the site's URL in its second argument; only a site the agent holds and would
// gather reaches here), and every id the loop does nothing with is one kind.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class NetworkCommandTurns {
public:
    // The turns handed out at once, and the time after which one more may go.
    static constexpr std::uint32_t cTurnsAtOnce = 6;
    static constexpr TimeInterval cTurnSpacing = TimeInterval::Second() * 5;
    // The most turns handed out in any minute.
    static constexpr std::uint32_t cTurnsPerMinute =
        cTurnsAtOnce + static_cast<std::uint32_t>(TimeInterval::Minute().Microseconds() /
                                                  cTurnSpacing.Microseconds());

    // Lets `command` wait, in place of the one of its kind that waited; answers whether it took
    // the place of one.
    bool Hold(const ControlCommand& command);
    // The newest waiting command, which then no longer waits, when a turn may be handed out at
    // `now`; none otherwise (no turn is spent when nothing waits).
    std::optional<ControlCommand> Take(Instant now);

private:
    using Kind = std::pair<std::uint32_t, std::uint32_t>;
    struct Entry {
        Kind kind;
        // When it came, in the order of Hold's calls.
        std::uint64_t order = 0;
        ControlCommand command;
    };
    static Kind KindOf(const ControlCommand& command);

    std::vector<Entry> waiting_;
    std::uint64_t held_ = 0;
    PacedAllowance turns_{cTurnsAtOnce, cTurnSpacing};
};
