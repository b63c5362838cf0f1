// The action request dialog built on a real display: the shell and its place, the title line and
// list lines, the three states and their controls, the snooze choice, disabling, the selection
// following its position, and the commands the buttons queue.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "ui/clientui/dialogs/XActionRequestDialog.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/text/formatted/UnixFormattedTime.h"
#include "foundation/text/transcoding/LocalString.h"
#include "testing/ScopedLocale.h"
#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/tests/XDisplayFixture.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/List.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const Instant cNow(1800000000LL * 1000000);

TimeInterval Minutes(double minutes) {
    return TimeInterval(static_cast<std::int64_t>(minutes * 60000000));
}

Instant After(TimeInterval interval) {
    Instant at = cNow;
    at += interval;
    return at;
}

ActionRequest Action(std::uint64_t id, const std::string& title,
                     std::optional<Instant> deadline = std::nullopt) {
    ActionRequest action;
    action.id = id;
    action.title = UIText(EncodingCast<UStringRef<UTF8>>(title));
    action.shortDescription = UIText(EncodingCast<UStringRef<UTF8>>("D" + std::to_string(id)));
    action.cancellable = true;
    if (deadline) action.deadline = TimeObject(*deadline, TimeZone(0));
    return action;
}

std::vector<UICommandType> Types(const UICommandList& commands) {
    std::vector<UICommandType> types;
    for (const auto& command : commands)
        types.push_back(command->type);
    return types;
}

class XActionRequestDialogTest : public XDisplayFixture {
protected:
    void SetUp() override {
        XDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dialog_.emplace(actions_, commands_, [this] { return now_; });
    }

    void TearDown() override {
        dialog_.reset();
        XDisplayFixture::TearDown();
    }

    void Show(TimeInterval remind = Minutes(5), bool allowSnooze = true) {
        dialog_->UnixApp_ShowActionRequestDialog(false, remind, allowSnooze);
        ASSERT_TRUE(dialog_->IsActionRequestDialogShown());
        DispatchPending();
    }

    Widget Child(const char* path) const {
        Widget widget = XtNameToWidget(dialog_->Shell(), path);
        EXPECT_NE(widget, nullptr) << path;
        return widget;
    }
    Widget PendingList() const { return XtNameToWidget(dialog_->Shell(), "form.viewport.*"); }
    Widget SnoozeList() const { return XtNameToWidget(dialog_->Shell(), "form.snoozeViewport.*"); }

    std::string Label(const char* path) const {
        const char* label = nullptr;
        XtVaGetValues(Child(path), XtNlabel, &label, nullptr);
        return label != nullptr ? label : "";
    }
    std::string Description() const {
        const char* text = nullptr;
        XtVaGetValues(Child("form.actiondesc"), XtNstring, &text, nullptr);
        return text != nullptr ? text : "";
    }
    bool Sensitive(Widget widget) const {
        Boolean on = False;
        XtVaGetValues(widget, XtNsensitive, &on, nullptr);
        return on != False;
    }
    bool Sensitive(const char* path) const { return Sensitive(Child(path)); }
    bool Mapped(const char* path) const {
        Boolean mapped = False;
        XtVaGetValues(Child(path), XtNmappedWhenManaged, &mapped, nullptr);
        return mapped != False;
    }
    std::vector<std::string> Lines(Widget list) const {
        String* lines = nullptr;
        int count = 0;
        XtVaGetValues(list, XtNlist, &lines, XtNnumberStrings, &count, nullptr);
        std::vector<std::string> texts;
        for (int index = 0; lines != nullptr && index < count; ++index)
            texts.emplace_back(lines[index]);
        return texts;
    }
    // Selects a list line as a button-1 release does.
    void Select(int line) {
        XawListHighlight(PendingList(), line);
        dialog_->PostponeListSelect();
    }
    UICommandList Commands() {
        UICommandList commands;
        commands_.ReadMessages(commands);
        return commands;
    }
    // The highlighted snooze choice.
    std::string ChosenSnooze() const {
        XawListReturnStruct* current = XawListShowCurrent(SnoozeList());
        if (current == nullptr) return "";
        std::string text = current->string != nullptr ? current->string : "";
        const int index = current->list_index;
        XtFree(reinterpret_cast<char*>(current));
        EXPECT_EQ(index, dialog_->Model().SnoozeIndex());
        return text;
    }

    std::vector<ActionRequest> actions_;
    UICommandQueue commands_;
    Instant now_ = cNow;
    std::optional<XActionRequestDialog> dialog_;
};

TEST_F(XActionRequestDialogTest, ShellIsTitledAndCentredOnTheScreen) {
    actions_ = {Action(1, "T1")};
    Show();
    char* title = nullptr;
    Dimension width = 0, height = 0;
    Position x = 0, y = 0;
    XtVaGetValues(dialog_->Shell(), XtNtitle, &title, XtNwidth, &width, XtNheight, &height, XtNx,
                  &x, XtNy, &y, nullptr);
    EXPECT_STREQ(title, "Tarnel Action Requests");
    const DialogPosition centre = CenteredPosition(1280, 1024, width, height);
    EXPECT_EQ(x, centre.x);
    EXPECT_EQ(y, centre.y);
    EXPECT_GE(width, 500);

    // The window announces the close protocol instead of letting the window manager destroy it.
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_NE(XGetWMProtocols(display_, XtWindow(dialog_->Shell()), &protocols, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(display_, "WM_DELETE_WINDOW", True));
    XFree(protocols);
}

TEST_F(XActionRequestDialogTest, TitleLineCountsListLinesAndLinesShowTitleAndDeadline) {
    Testing::ScopedLocale locale("C.UTF-8");
    ::setenv("TZ", "UTC", 1);
    // An action whose title is empty is offered but not listed.
    actions_ = {Action(1, "")};
    Show();
    EXPECT_EQ(Label("form.actiontitle"), "There are no pending actions.");
    EXPECT_TRUE(Sensitive("form.takeAllActions"));
    dialog_->HideActionRequestDialog();

    const Instant deadline = After(Minutes(60));
    actions_ = {Action(1, "T1", deadline), Action(2, "T2")};
    Show();
    EXPECT_EQ(Label("form.actiontitle"), "There are 2 pending actions.");
    const std::string when =
        EncodingCast<std::string>(UnixPlatform::FormattedLocalTime(deadline).Ref());
    EXPECT_EQ(Lines(PendingList()), (std::vector<std::string>{"T1  --  " + when, "T2"}));
    EXPECT_EQ(Label("form.actionListLabel"), "Title  --  Deadline");
    EXPECT_NE(Description(), "") << "the sentence about all pending actions";

    actions_ = {Action(1, "T1")};
    dialog_->UpdateActionRequestDialog();
    EXPECT_EQ(Label("form.actiontitle"), "There is 1 pending action.");

    actions_.clear();
    for (std::uint64_t id = 1; id <= 12; ++id)
        actions_.push_back(Action(id, "T" + std::to_string(id)));
    dialog_->UpdateActionRequestDialog();
    EXPECT_EQ(Label("form.actiontitle"), "There are 12 pending actions.");
    EXPECT_EQ(Lines(PendingList()).size(), 12u);
}

TEST_F(XActionRequestDialogTest, ControlsFollowTheThreeStates) {
    // Nothing offered: only "Close".
    Show();
    EXPECT_EQ(Label("form.snoozeButton"), "Close");
    EXPECT_TRUE(Sensitive("form.snoozeButton"));
    EXPECT_FALSE(Sensitive(SnoozeList()));
    EXPECT_EQ(Label("form.takeActions"), "Take Action");
    EXPECT_FALSE(Sensitive("form.takeActions"));
    EXPECT_EQ(Label("form.cancelAction"), "Cancel Action");
    EXPECT_FALSE(Sensitive("form.cancelAction"));
    EXPECT_FALSE(Sensitive("form.takeAllActions"));
    EXPECT_FALSE(Mapped("form.actionDetails"));
    EXPECT_EQ(Label("form.actiontitle"), "There are no pending actions.");
    EXPECT_EQ(Description(), "");

    // Offered, none selected.
    actions_ = {Action(1, "T1"), Action(2, "T2")};
    actions_[0].restart = true;
    actions_[1].cancellable = false;
    dialog_->UpdateActionRequestDialog();
    EXPECT_EQ(Label("form.snoozeButton"), "Snooze");
    EXPECT_TRUE(Sensitive(SnoozeList()));
    EXPECT_EQ(Label("form.takeActions"), "Take Actions");
    EXPECT_FALSE(Sensitive("form.takeActions"));
    EXPECT_EQ(Label("form.cancelAction"), "Cancel Actions");
    EXPECT_FALSE(Sensitive("form.cancelAction"));
    EXPECT_TRUE(Sensitive("form.takeAllActions"));
    EXPECT_FALSE(Mapped("form.actionDetails")) << "no offered action has a preview";

    // One selected: its title and description with its summary after a blank line.
    Select(0);
    EXPECT_EQ(dialog_->Model().SelectedLine(), 0);
    EXPECT_EQ(Label("form.actiontitle"), "T1");
    EXPECT_EQ(Description().rfind("D1\n\n", 0), 0u) << Description();
    EXPECT_GT(Description().size(), 4u) << "the action's summary follows the blank line";
    EXPECT_EQ(Label("form.takeActions"), "Take Action");
    EXPECT_TRUE(Sensitive("form.takeActions"));
    EXPECT_TRUE(Sensitive("form.cancelAction"));

    // Not cancellable: cancel stays off.
    Select(1);
    EXPECT_EQ(Label("form.actiontitle"), "T2");
    EXPECT_FALSE(Sensitive("form.cancelAction"));
    EXPECT_TRUE(Sensitive("form.takeActions"));

    // A preview on one action maps the details button; it is on only for that action.
    actions_[0].preview = UIText(EncodingCast<UStringRef<UTF8>>(std::string("script")));
    dialog_->UpdateActionRequestDialog();
    EXPECT_TRUE(Mapped("form.actionDetails"));
    EXPECT_FALSE(Sensitive("form.actionDetails"));
    Select(0);
    EXPECT_TRUE(Sensitive("form.actionDetails"));
}

TEST_F(XActionRequestDialogTest, SnoozePreselectsTheChoiceNearestTheRemindInterval) {
    struct Case {
        TimeInterval remind;
        bool deadline;
        const char* chosen;
        int minutes;
    };
    const Case cases[] = {
        {Minutes(5), false, "in 5 minutes", 5},
        {Minutes(7.5), false, "in 5 minutes", 5}, // a tie with "in 10 minutes": the earlier
        {Minutes(20), false, "in 15 minutes", 15},
        {Minutes(-15), true, "15 minutes before deadline", -15},
        {Minutes(60 * 24 * 3 + 60 * 20), false, "in 4 days", 5760},
    };
    for (const Case& c : cases) {
        actions_ = {
            Action(1, "T1", c.deadline ? std::optional(After(Minutes(600))) : std::nullopt)};
        Show(c.remind);
        EXPECT_EQ(ChosenSnooze(), c.chosen) << c.chosen;
        EXPECT_EQ(Lines(SnoozeList()).size(), c.deadline ? 19u : 17u);
        // Snooze hides the dialog and sends the chosen minutes with the earliest deadline.
        XtCallCallbacks(Child("form.snoozeButton"), XtNcallback, nullptr);
        EXPECT_FALSE(dialog_->IsActionRequestDialogShown());
        const UICommandList commands = Commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands.front()->type, UICommandType::SnoozeActions);
        EXPECT_EQ(commands.front()->minutes, c.minutes);
        if (c.deadline) {
            EXPECT_EQ(commands.front()->deadlineSeconds,
                      static_cast<std::uint32_t>(After(Minutes(600)).Microseconds() / 1000000));
        }
    }
}

TEST_F(XActionRequestDialogTest, ADeadlineUnderFiveMinutesTurnsSnoozingOff) {
    struct Case {
        double minutes;
        bool allowed;
        bool snoozeable;
    };
    const Case cases[] = {
        {5, true, true},
        {4.99, true, false},
        {-1, true, false},
        {60, false, false},
    };
    for (const Case& c : cases) {
        actions_ = {Action(1, "T1", After(Minutes(c.minutes))), Action(2, "T2")};
        Show(Minutes(5), c.allowed);
        EXPECT_EQ(Sensitive("form.snoozeButton"), c.snoozeable) << c.minutes;
        EXPECT_EQ(Sensitive(SnoozeList()), c.snoozeable) << c.minutes;
        dialog_->HideActionRequestDialog();
    }
}

TEST_F(XActionRequestDialogTest, NoActionCloseHidesTheDialogAndSendsNothing) {
    Show();
    XtCallCallbacks(Child("form.snoozeButton"), XtNcallback, nullptr);
    EXPECT_FALSE(dialog_->IsActionRequestDialogShown());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(XActionRequestDialogTest, ButtonsDisableTheDialogAndQueueTheirCommands) {
    actions_ = {Action(7, "T7"), Action(8, "T8")};
    Show();
    // Without a selection the take, cancel and details buttons do nothing.
    XtCallCallbacks(Child("form.takeActions"), XtNcallback, nullptr);
    XtCallCallbacks(Child("form.cancelAction"), XtNcallback, nullptr);
    XtCallCallbacks(Child("form.actionDetails"), XtNcallback, nullptr);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(dialog_->IsActionRequestDialogEnabled());

    Select(1);
    XtCallCallbacks(Child("form.takeActions"), XtNcallback, nullptr);
    EXPECT_FALSE(dialog_->IsActionRequestDialogEnabled());
    for (const char* control : {"form.takeAllActions", "form.actionDetails", "form.cancelAction",
                                "form.takeActions", "form.snoozeButton"})
        EXPECT_FALSE(Sensitive(control)) << control;
    EXPECT_FALSE(Sensitive(SnoozeList()));
    EXPECT_FALSE(Sensitive(PendingList()));
    UICommandList taken = Commands();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front()->type, UICommandType::TakeAction);
    EXPECT_EQ(taken.front()->actionID, 8u);

    // While disabled a click into the list and a refresh change nothing.
    actions_ = {Action(9, "T9")};
    dialog_->UpdateActionRequestDialog();
    Select(0);
    EXPECT_EQ(dialog_->Model().SelectedLine(), 1);
    EXPECT_EQ(Label("form.actiontitle"), "T8");

    // Enabling refreshes: the selection at position 1 is gone with the shorter list.
    dialog_->EnableActionRequestDialog();
    EXPECT_EQ(dialog_->Model().SelectedLine(), -1);
    EXPECT_EQ(Label("form.actiontitle"), "There is 1 pending action.");
    EXPECT_TRUE(Sensitive("form.takeAllActions"));
    EXPECT_FALSE(Sensitive("form.takeActions"));

    Select(0);
    XtCallCallbacks(Child("form.cancelAction"), XtNcallback, nullptr);
    dialog_->EnableActionRequestDialog();
    XtCallCallbacks(Child("form.takeAllActions"), XtNcallback, nullptr);
    const UICommandList rest = Commands();
    EXPECT_EQ(Types(rest), (std::vector<UICommandType>{UICommandType::CancelAction,
                                                       UICommandType::TakeAllActions}));
    EXPECT_EQ(rest.front()->actionID, 9u);
}

TEST_F(XActionRequestDialogTest, SelectionFollowsItsPosition) {
    actions_ = {Action(1, "T1"), Action(2, "T2"), Action(3, "T3")};
    Show();
    Select(1);
    EXPECT_EQ(Label("form.actiontitle"), "T2");
    // The action before the selected line goes: the line now at that position is selected.
    actions_.erase(actions_.begin());
    dialog_->UpdateActionRequestDialog();
    EXPECT_EQ(dialog_->Model().SelectedLine(), 1);
    EXPECT_EQ(Label("form.actiontitle"), "T3");
    // The list becomes shorter than the selected position: no selection.
    actions_.pop_back();
    dialog_->UpdateActionRequestDialog();
    EXPECT_EQ(dialog_->Model().SelectedLine(), -1);
    EXPECT_EQ(Label("form.actiontitle"), "There is 1 pending action.");
    // Hiding keeps the selection for the next show.
    Select(0);
    dialog_->HideActionRequestDialog();
    Show();
    EXPECT_EQ(dialog_->Model().SelectedLine(), 0);
    EXPECT_EQ(Label("form.actiontitle"), "T2");
}

} // namespace
