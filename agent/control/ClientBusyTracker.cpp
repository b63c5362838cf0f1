// The busy tracker's action part, kept under its lock.
#include "agent/control/ClientBusyTracker.h"

void ClientBusyTracker::SetActionBusy(bool value) {
    const std::lock_guard<std::mutex> hold(access);
    actionBusy = value;
}

bool ClientBusyTracker::IsActionBusy() const {
    const std::lock_guard<std::mutex> hold(access);
    return actionBusy;
}

void ClientBusyTracker::SetRunningAction(std::uint64_t id, std::uint8_t first,
                                         std::uint8_t second) {
    const std::lock_guard<std::mutex> hold(access);
    runningAction = id;
    runningFirst = first;
    runningSecond = second;
}

std::uint64_t ClientBusyTracker::RunningActionId() const {
    const std::lock_guard<std::mutex> hold(access);
    return runningAction;
}
