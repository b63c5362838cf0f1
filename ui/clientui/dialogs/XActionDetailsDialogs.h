// The two small windows of the action request dialog: the preview of an action's script and the
// confirmation that an action asks for before it is taken. Each exists at most once; their
// buttons close them and queue a command that the timer carries out, which re-enables the action
// request dialog.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "ui/clientui/ClientUIWindows.h"
#include "ui/clientui/UICommandQueue.h"

#include <X11/Intrinsic.h>

#include <cstdint>
#include <string>
#include <vector>

class XActionDetailsDialogs final : public ActionDetailsWindows {
public:
    // The windows look the action up in `actions`, which outlives them; commands go to
    // `commands`.
    XActionDetailsDialogs(const std::vector<ActionRequest>& actions, UICommandQueue& commands);
    ~XActionDetailsDialogs() override;
    XActionDetailsDialogs(const XActionDetailsDialogs&) = delete;
    XActionDetailsDialogs& operator=(const XActionDetailsDialogs&) = delete;

    void ShowActionDetailsDialog(std::uint64_t actionID) override;
    void HideActionDetailsDialog();
    void ShowConfirmationRequestDialog(std::uint64_t actionID) override;
    void HideConfirmationRequestDialog();

    // The shells, null while closed.
    Widget DetailsShell() const { return detailsToplevel_; }
    Widget ConfirmationShell() const { return confirmationToplevel_; }
    // The width of the confirmation's message field: 500 at first, wider once a wider caption
    // asked for it, never narrower again.
    Dimension MessageControlWidth() const { return messageControlWidth_; }

    // The buttons.
    void DetailsOkCommand();
    void ConfirmationOkCommand();
    void ConfirmationCancelCommand();

private:
    void CreateActionDetailsDialog(std::uint64_t actionID);
    void CreateConfirmationRequestDialog(std::uint64_t actionID);
    void FinishShell(Widget shell, Widget text);

    const std::vector<ActionRequest>& actions_;
    UICommandQueue& commands_;

    Widget detailsToplevel_ = nullptr;
    std::string actionDetailsTitle_, actionDetailsText_, detailsOkLabel_;

    Widget confirmationToplevel_ = nullptr;
    std::string confirmationTitle_, confirmationActionTitleText_, confirmationText_;
    std::string confirmationOkLabel_, cancelButtonLabel_, staticLabelText_;
    std::uint64_t actionId_ = 0;
    Dimension messageControlWidth_ = 500;
};
