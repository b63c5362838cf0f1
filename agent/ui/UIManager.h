// The start and the end of the user-interface channel: UIInit brings the channel up for the
// service run, TerminateUI ends the user-interface sessions when the agent stops. This first form
// starts no user-interface process: the channel's queues (UIMain.h) work, no session is ever
// shown, and the state below tells what the start-up asked for.
#pragma once

class Site;

// Prepares the channel for the run with the master action site. `noServiceContext` is true when
// the agent runs without a service context (always on this platform); `busy` is the service
// loop's busy flag, which the channel reads. Calling it again replaces the earlier state.
void UIInit(const Site* actionSite, bool noServiceContext, bool startChannel, const bool& busy);
// Ends the sessions; the channel is no longer started. Harmless when it never was.
void TerminateUI();

// What UIInit was last given; for the driver's own checks and tests.
struct UIChannelState {
    bool started = false;
    const Site* actionSite = nullptr;
    bool noServiceContext = false;
    bool startChannel = false;
    const bool* busy = nullptr;
};
UIChannelState GetUIChannelState();
