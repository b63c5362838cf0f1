// The commands from datagrams that wait for a turn of the loop: one of each kind, handed out
// newest first within the allowance of turns.
#include "agent/control/commands/NetworkCommandTurns.h"

#include <algorithm>

namespace {

// The loop's own ids of a reachability ping and a persistent-connection heartbeat.
constexpr std::uint32_t cReachabilityPing = 25;
constexpr std::uint32_t cPersistentConnectionHeartbeat = 27;
// The kind of every id the loop does nothing with.
constexpr std::uint32_t cOtherKind = 0;

} // namespace

NetworkCommandTurns::Kind NetworkCommandTurns::KindOf(const ControlCommand& command) {
    const auto id = static_cast<std::uint32_t>(command.type);
    switch (command.type) {
    case ClientCommandID::GatherHash:
    case ClientCommandID::GatherHashMV:
        return {id, command.argument2};
    case ClientCommandID::GatherAction:
    case ClientCommandID::GatherActionMV:
    case ClientCommandID::ForceRefresh:
    case ClientCommandID::ForceRefreshMV:
    case ClientCommandID::Register:
    case ClientCommandID::ResendReport:
        return {id, 0};
    default:
        if (id == cReachabilityPing || id == cPersistentConnectionHeartbeat) return {id, 0};
        return {cOtherKind, 0};
    }
}

bool NetworkCommandTurns::Hold(const ControlCommand& command) {
    const Kind kind = KindOf(command);
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const Entry& entry) { return entry.kind == kind; });
    if (same == waiting_.end()) {
        waiting_.push_back(Entry{kind, ++held_, command});
        return false;
    }
    same->order = ++held_;
    same->command = command;
    return true;
}

std::optional<ControlCommand> NetworkCommandTurns::Take(Instant now) {
    if (waiting_.empty() || !turns_.Take(now)) return std::nullopt;
    const auto newest =
        std::max_element(waiting_.begin(), waiting_.end(),
                         [](const Entry& a, const Entry& b) { return a.order < b.order; });
    ControlCommand command = std::move(newest->command);
    waiting_.erase(newest);
    return command;
}
