// The action request dialog on the display: the main window of XZELClientUI, with the actions
// that wait for the user, the description of the selected one or of all of them, the buttons that
// take or cancel them, and the snooze choices. Its buttons never act themselves: they queue a
// command that the timer carries out on its next tick. The dialog exists at most once.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "ui/clientui/ActionRequestDialogModel.h"
#include "ui/clientui/ClientUIWindows.h"
#include "ui/clientui/UIClock.h"
#include "ui/clientui/UICommandQueue.h"

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

class XActionRequestDialog final : public ActionRequestDialogWindow {
public:
    // The dialog lists `actions`, which the message handling changes and which outlives the
    // dialog; commands go to `commands`; `clock` reads the time.
    XActionRequestDialog(const std::vector<ActionRequest>& actions, UICommandQueue& commands,
                         UIClock clock = &Instant::Now);
    ~XActionRequestDialog() override;
    XActionRequestDialog(const XActionRequestDialog&) = delete;
    XActionRequestDialog& operator=(const XActionRequestDialog&) = delete;

    void UnixApp_ShowActionRequestDialog(bool unused, TimeInterval remindInterval,
                                         bool allowSnooze) override;
    bool IsActionRequestDialogShown() const override { return toplevel_ != nullptr; }
    void HideActionRequestDialog() override;
    void UpdateActionRequestDialog() override;
    void DisableActionRequestDialog() override;
    void EnableActionRequestDialog() override;
    bool IsActionRequestDialogEnabled() const override { return model_.Enabled(); }

    // The shell, null while the dialog is hidden.
    Widget Shell() const { return toplevel_; }
    // The selection, the snooze choice and the state the widgets show.
    const ActionRequestDialogModel& Model() const { return model_; }

    // The selection by a button-1 release in the list, and the snooze list's callback.
    void PostponeListSelect();
    void SnoozeComboSelect(int index);
    // The buttons.
    void TakeAllActionsCommand();
    void TakeActionsCommand();
    void CancelActionCommand();
    void ActionDetailsCommand();
    void SnoozeCommand();

private:
    void CreateActionRequestDialog();
    void CreateWidgets();
    void LayOutButtons();
    void FitViewportsToScrollbars();
    // Puts what the model gives on the widgets.
    void Show(const ActionRequestDialogView& view);
    void QueueForSelection(UICommandType type);

    void SetLabel(Widget widget, std::string& kept, const std::string& text);
    void SetDescription(const std::string& text);
    static void SetSensitive(Widget widget, bool on);

    ActionRequestDialogModel model_;
    UICommandQueue& commands_;

    Widget toplevel_ = nullptr;
    Widget form_ = nullptr;
    Widget actionTitle_ = nullptr;
    Widget actionDescription_ = nullptr;
    Widget actionListStatic_ = nullptr;
    Widget postponeListViewport_ = nullptr;
    Widget postponeList_ = nullptr;
    Widget takeAllActionsButton_ = nullptr;
    Widget takeActionsButton_ = nullptr;
    Widget cancelActionButton_ = nullptr;
    Widget actionDetailsButton_ = nullptr;
    Widget snoozeStatic_ = nullptr;
    Widget snoozeComboViewport_ = nullptr;
    Widget snoozeCombo_ = nullptr;
    Widget snoozeButton_ = nullptr;

    // The texts the widgets show, in the local 8-bit encoding, alive while they show them.
    ActionRequestDialogLabels labels_;
    std::string actionTitleLabel_, actionDescLabel_;
    std::vector<std::string> postponeListStrings_;
    std::vector<String> postponeListPointers_;
    std::vector<std::string> snoozeComboStrings_;
    std::vector<String> snoozeComboPointers_;
};
