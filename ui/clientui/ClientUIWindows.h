// The windows of XZELClientUI as the message handling sees them: the action request dialog, the
// action details and confirmation dialogs, the message windows and the quiet-mode dialog. The X
// side of the program implements them on its display; the message handling calls them on the
// main thread only, from the one-second timer. Each interface holds one window's operations.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

// The main window: the list of actions that wait for the user's consent.
class ActionRequestDialogWindow {
public:
    virtual ~ActionRequestDialogWindow() = default;

    // Builds and fills the dialog unless it is shown already; the first argument has no effect.
    // The remind interval preselects a snooze choice; `allowSnooze` is the agent's permission.
    virtual void UnixApp_ShowActionRequestDialog(bool unused, TimeInterval remindInterval,
                                                 bool allowSnooze) = 0;
    virtual bool IsActionRequestDialogShown() const = 0;
    // Destroys the dialog's window; its selection and snooze choice are kept for the next show.
    virtual void HideActionRequestDialog() = 0;
    // Brings a shown and enabled dialog in line with the program's actions; nothing otherwise.
    virtual void UpdateActionRequestDialog() = 0;
    // Every control off; refreshing stops until the dialog is enabled again.
    virtual void DisableActionRequestDialog() = 0;
    // Every control on, then a refresh, which restores the sensitivity each state asks for.
    virtual void EnableActionRequestDialog() = 0;
    virtual bool IsActionRequestDialogEnabled() const = 0;
};

// The preview of one action's script and the question asked before an action that wants one.
class ActionDetailsWindows {
public:
    virtual ~ActionDetailsWindows() = default;

    // Opens the preview of that action unless a preview is open already.
    virtual void ShowActionDetailsDialog(std::uint64_t actionID) = 0;
    // Opens the confirmation of that action unless a confirmation is open already.
    virtual void ShowConfirmationRequestDialog(std::uint64_t actionID) = 0;
};

// The windows of the agent's messages for the user, one per message ID.
class MessageWindows {
public:
    virtual ~MessageWindows() = default;

    // Shows the message's window, or brings the open one of its ID in line with it.
    virtual void ShowMessageDialog(const MessageRequest& request, bool persistent,
                                   bool topmost) = 0;
    // Closes the window of that message ID, if there is one.
    virtual void RemoveMessageDialog(std::uint64_t id) = 0;
    // Closes every window whose time is up.
    virtual void RemoveTimedoutMessageDialogs() = 0;
};

// The notice that quiet mode is on.
class QuietModeWindow {
public:
    virtual ~QuietModeWindow() = default;

    // Opens the notice for the period unless one is open already.
    virtual void ShowQuietModeDialog(Instant start, Instant end) = 0;
    virtual void RemoveQuietModeDialog() = 0;
};

// The windows that the message handling drives, each a window of the program's X side (or a
// test's recording double).
struct ClientUIWindows {
    ActionRequestDialogWindow& actionRequest;
    ActionDetailsWindows& actionDetails;
    MessageWindows& messages;
    QuietModeWindow& quietMode;
};
