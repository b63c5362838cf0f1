// The action request dialog without its widgets: the list lines, the selection, the state flags,
// what each button shows and whether it is on, the snooze choices with the one preselected, and
// the commands the buttons queue. The X dialog holds one model for the life of the program (the
// selection, the snooze choice and the flags outlive a hidden dialog) and puts what Refresh
// returns on its widgets. Texts come in the local 8-bit encoding, ready for a widget.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "ui/clientui/UIClock.h"
#include "ui/clientui/UICommandQueue.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The list of pending actions: one line per action whose title is not empty in the local
// encoding, "{title}", or "{title}  --  {date} {time}" with the deadline in local time.
struct PendingListLines {
    std::vector<std::string> lines;
    // The action ID of each line.
    std::vector<std::uint64_t> ids;
};
PendingListLines PostponeListLines(const std::vector<ActionRequest>& actions);

// One snooze choice: its translated text (UTF-8) and its minutes, counted from now when positive,
// back from the earliest deadline when negative.
struct SnoozeItem {
    std::string text;
    int minutes;
};
// The choices in their order; the two that count back from the deadline only when an action has
// one.
std::vector<SnoozeItem> SnoozeItems(bool hasDeadline);
// The index of the choice nearest to `remindInterval`; of equally near ones the first.
int PreselectedSnoozeIndex(const std::vector<SnoozeItem>& items, TimeInterval remindInterval);

// The flags the state of the offered actions and the selection give.
struct ActionRequestDialogFlags {
    bool singleSelection = false;
    bool noSelection = true;
    bool cancellable = true;
    bool canPreview = false;
    bool snoozeable = true;
    bool hasDeadline = false;
    Instant earliestDeadline{std::numeric_limits<std::int64_t>::max()};
};
// `selectedID` is the selected line's action, when a line is selected. An action due in less than
// five minutes turns snoozing off.
ActionRequestDialogFlags RecalculateState(const std::vector<ActionRequest>& actions,
                                          std::optional<std::uint64_t> selectedID, bool allowSnooze,
                                          Instant now);

// The texts the dialog is built with.
struct ActionRequestDialogLabels {
    std::string actionRequest;
    std::string takeAllActions;
    std::string actionDetails;
    std::string snoozeCaption;
    std::string cancelActions;
    std::string takeActions;
    std::string snooze;
    // "Title", "  --  " and "Deadline", each translated.
    std::string actionListCaption;
};
ActionRequestDialogLabels MakeActionRequestDialogLabels();

// Everything one refresh puts on the widgets.
struct ActionRequestDialogView {
    PendingListLines list;
    // The line to highlight, -1 for none.
    int selectedLine = -1;
    std::string title;
    std::string description;
    std::string takeLabel;
    bool takeSensitive = false;
    std::string cancelLabel;
    bool cancelSensitive = false;
    bool detailsMapped = false;
    bool detailsSensitive = false;
    bool takeAllSensitive = false;
    std::string snoozeLabel;
    bool snoozeSensitive = false;
    bool snoozeChoicesSensitive = false;
    // When false the snooze choices stay as they were (and snoozeLines is empty).
    bool rebuildSnoozeChoices = false;
    std::vector<std::string> snoozeLines;
    // The choice to highlight, -1 for none.
    int snoozeIndex = -1;
};

// No line is selected, or its action is no longer offered.
class NoSelectedAction : public DebuggableException {};

class ActionRequestDialogModel {
public:
    // `actions` is the program's list; it and the clock must outlive the model.
    ActionRequestDialogModel(const std::vector<ActionRequest>& actions, UIClock clock);

    // The dialog was built for this remind interval and snooze permission: it is enabled.
    void Created(TimeInterval remindInterval, bool allowSnooze);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The list rebuilt, the selection checked against it, the state worked out and shown.
    ActionRequestDialogView Refresh();
    // The list's current line after a click (-1 for none): ignored while the dialog is
    // disabled; true when the dialog is to be refreshed.
    bool Select(int line);
    // The snooze list's choice after a click.
    void ChooseSnooze(int index) { snoozeIndex_ = index; }

    int SelectedLine() const { return postponeIndex_; }
    int SnoozeIndex() const { return snoozeIndex_; }
    const ActionRequestDialogFlags& Flags() const { return flags_; }
    // The action ID of the selected line, when one is selected.
    std::optional<std::uint64_t> SelectedLineID() const;
    // The first offered action of the selected line's ID; throws NoSelectedAction otherwise.
    const ActionRequest& GetSelectedAction() const;

    // The take-all button: queues TakeAllActions (the caller disables the dialog first).
    void QueueTakeAll(UICommandQueue& queue) const;
    // The take, cancel and details buttons: with a line selected, queues the command for its
    // action and returns true (the caller disables the dialog first); nothing otherwise.
    bool QueueForSelection(UICommandQueue& queue, UICommandType type) const;
    // The snooze (or close) button: queues SnoozeActions for the chosen choice, if any; true
    // when the dialog is to be hidden (after a snooze, and always when no action is offered).
    bool QueueSnooze(UICommandQueue& queue) const;

private:
    const std::vector<ActionRequest>& actions_;
    UIClock clock_;
    PendingListLines list_;
    int postponeIndex_ = -1;
    int snoozeIndex_ = -1;
    std::vector<SnoozeItem> snoozeItems_;
    bool allowSnooze_ = true;
    TimeInterval remindInterval_ = TimeInterval::Minute() * 5;
    bool enabled_ = false;
    ActionRequestDialogFlags flags_;
};

// Where a dialog of the given size is centred on the screen: (screen - size) / 2, rounded toward
// zero, as 16-bit positions (negative for a dialog larger than the screen).
struct DialogPosition {
    std::int16_t x;
    std::int16_t y;
};
DialogPosition CenteredPosition(int screenWidth, int screenHeight, int width, int height);

// The button row under the pending list: from the width W and border B of the description and
// the buttons' widths, the distances from the form's left edge that right-align the take, cancel
// and details buttons and the snooze button; W grows when the buttons do not fit.
struct ButtonRowLayout {
    int width;
    bool widened;
    int take;
    int cancel;
    int details;
    int snooze;
};
ButtonRowLayout LayOutButtonRow(int descriptionWidth, int border, int takeWidth, int cancelWidth,
                                int detailsWidth, int takeAllWidth, int snoozeWidth);
