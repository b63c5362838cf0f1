// The user-interface channel's start and end for one service run. No user-interface process is
// started in this form; the state records what the start-up asked for.
#include "agent/ui/UIManager.h"

#include <mutex>

namespace {

std::mutex stateLock;
UIChannelState state;

} // namespace

void UIInit(const Site* actionSite, bool noServiceContext, bool startChannel, const bool& busy) {
    const std::lock_guard<std::mutex> hold(stateLock);
    state = UIChannelState{true, actionSite, noServiceContext, startChannel, &busy};
}

void TerminateUI() {
    const std::lock_guard<std::mutex> hold(stateLock);
    state = UIChannelState{};
}

UIChannelState GetUIChannelState() {
    const std::lock_guard<std::mutex> hold(stateLock);
    return state;
}
