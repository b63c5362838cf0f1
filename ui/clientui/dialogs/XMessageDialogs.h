// The agent's messages for the user, one small window per message ID: the text in a scrolling
// area, an "OK" button under it unless the message is persistent. A window goes when its button
// is pressed, when the agent withdraws the message or when its time-out has passed; nothing is
// sent back to the agent.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "ui/clientui/ClientUIWindows.h"
#include "ui/clientui/UIClock.h"

#include <X11/Intrinsic.h>

#include <cstdint>
#include <list>
#include <string>

namespace XClientUI {

// Asks the window manager to keep `window` above the others (or no longer): a _NET_WM_STATE
// request to the root window of the default screen. Nothing while either atom does not exist.
void MakeItTopmost(Display* display, Window window, bool on);

} // namespace XClientUI

class XMessageDialogs final : public MessageWindows {
public:
    explicit XMessageDialogs(UIClock clock = &Instant::Now);
    ~XMessageDialogs() override;
    XMessageDialogs(const XMessageDialogs&) = delete;
    XMessageDialogs& operator=(const XMessageDialogs&) = delete;

    void ShowMessageDialog(const MessageRequest& request, bool persistent, bool topmost) override;
    void RemoveMessageDialog(std::uint64_t id) override;
    void RemoveTimedoutMessageDialogs() override;

    // One shown message.
    struct MessageDialog {
        std::string title;
        std::string body;
        std::string buttonLabel;
        std::uint64_t messageID = 0;
        bool completion = false;
        bool persistent = false;
        bool topmost = false;
        // When the window closes by itself; Instant(0) is never.
        Instant expiry{0};
        Widget shell = nullptr;
        Widget text = nullptr;
        Widget dismiss = nullptr;
    };
    const std::list<MessageDialog>& Dialogs() const { return dialogs_; }

    // The button of the window whose shell is `shell`.
    void Dismiss(Widget shell);

private:
    void SetTimes(MessageDialog& dialog, const MessageRequest& request);
    void CreateMessageDialog(const MessageRequest& request, MessageDialog& dialog);
    void UpdateMessageDialog(MessageDialog& dialog);
    static void MapButton(const MessageDialog& dialog);
    void Close(std::list<MessageDialog>::iterator at);

    UIClock clock_;
    // A list keeps each record in its place: the widgets point at its texts.
    std::list<MessageDialog> dialogs_;
};
